/*
 * Tests how MapView maps a window in pixels to an extent in map units. setExtent widens the wanted
 * box about its centre to the window's shape and refuses boxes with no area. Conversions go
 * through twips at a number per pixel that can be set. Centring, panning and resizing keep the
 * scale or refit the wanted box.
 */
#include <gtest/gtest.h>

#include "common/map/draw/map_view.h"
#include "common/map/draw/tests/style_fixtures.h"

namespace land::map {
namespace {

using testing::box;

TEST(MapView, ExtentKeepsTheWindowShapeAndCentre) {
    struct Case {
        int w, h;
        Envelope wanted, shown;
    };
    // A 400 by 200 window is 2:1, so the wanted 100 by 100 box is widened to 200 across its centre
    // x of 50, giving -50..150. In the last case the 20-wide box becomes 60 wide about x 20,
    // giving -10..50.
    const Case cases[] = {
        {400, 200, box(0, 0, 400, 200), box(0, 0, 400, 200)},    // same shape
        {400, 200, box(0, 0, 100, 100), box(-50, 0, 150, 100)},  // widened across
        {200, 400, box(0, 0, 100, 100), box(0, -50, 100, 150)},  // widened upwards
        {100, 100, box(10, 20, 30, 80), box(-10, 20, 50, 80)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        MapView v;
        v.setSize(c.w, c.h);
        ASSERT_TRUE(v.setExtent(c.wanted));
        EXPECT_DOUBLE_EQ(v.extent().minX, c.shown.minX);
        EXPECT_DOUBLE_EQ(v.extent().maxX, c.shown.maxX);
        EXPECT_DOUBLE_EQ(v.extent().minY, c.shown.minY);
        EXPECT_DOUBLE_EQ(v.extent().maxY, c.shown.maxY);
    }
}

TEST(MapView, ZeroSizeOrEmptyExtentIsRefused) {
    MapView v;
    v.setSize(100, 100);
    ASSERT_TRUE(v.setExtent(box(0, 0, 10, 10)));
    EXPECT_FALSE(v.setExtent(box(5, 5, 5, 5)));   // a click without a drag
    EXPECT_FALSE(v.setExtent(box(0, 5, 10, 5)));  // no height
    EXPECT_FALSE(v.setExtent(Envelope()));
    // The refused calls leave the earlier 10 by 10 extent in place.
    EXPECT_DOUBLE_EQ(v.extent().width(), 10.0);
}

TEST(MapView, TwipsPixelsAndMapUnits) {
    MapView v;
    // 200 pixels becoming 3000 twips means 15 twips a pixel by default.
    v.setSize(200, 100);                                    // 3000 x 1500 twips
    // 400 map units across 200 pixels gives 2 units a pixel. The 200 units of height fill the 100
    // pixels at the same scale.
    ASSERT_TRUE(v.setExtent(box(1000, 2000, 1400, 2200)));  // 2 map units a pixel
    EXPECT_DOUBLE_EQ(v.unitsPerPixel(), 2.0);
    EXPECT_DOUBLE_EQ(v.toMapXTwips(0), 1000.0);
    EXPECT_DOUBLE_EQ(v.toMapYTwips(0), 2200.0);     // the top edge
    EXPECT_DOUBLE_EQ(v.toMapXTwips(1500), 1200.0);  // 100 pixels in
    EXPECT_DOUBLE_EQ(v.toMapYTwips(1500), 2000.0);  // the bottom edge
    EXPECT_DOUBLE_EQ(v.toMapDistance(150), 20.0);   // 10 pixels
    EXPECT_DOUBLE_EQ(v.toPixelX(1200), 100.0);
    // Pixel y counts down from the top edge: (2200 - 2100) / 2 = 50.
    EXPECT_DOUBLE_EQ(v.toPixelY(2100), 50.0);
    v.setTwipsPerPixel(12);  // 120 dpi
    // 120 twips at 12 a pixel is 10 pixels, which at 2 units a pixel is 20.
    EXPECT_DOUBLE_EQ(v.toMapDistance(120), 20.0);
}

TEST(MapView, CentreAndPanKeepTheScaleAndResizeKeepsTheWantedExtent) {
    MapView v;
    v.setSize(100, 100);
    ASSERT_TRUE(v.setExtent(box(0, 0, 100, 100)));
    // The 100-unit view keeps its size and is centred on 500, so it spans 450..550.
    v.centerAt(500, 500);
    EXPECT_DOUBLE_EQ(v.extent().minX, 450.0);
    EXPECT_DOUBLE_EQ(v.extent().maxY, 550.0);
    v.panPixels(10, -20);  // drag right and up: the view goes left and down
    EXPECT_DOUBLE_EQ(v.extent().minX, 440.0);
    EXPECT_DOUBLE_EQ(v.extent().minY, 430.0);
    EXPECT_DOUBLE_EQ(v.unitsPerPixel(), 1.0);
    // Refitting the 100 by 100 wanted box to the 2:1 window widens it to 200 by 100 at 1 unit a
    // pixel.
    v.setSize(200, 100);
    EXPECT_DOUBLE_EQ(v.extent().width(), 200.0);
    EXPECT_DOUBLE_EQ(v.extent().height(), 100.0);
}

}  // namespace
}  // namespace land::map
