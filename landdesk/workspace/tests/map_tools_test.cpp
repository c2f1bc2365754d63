/*
 * Tests the plain helpers behind the map window's tools with table cases: the cursor number for
 * each toolbar task, the zoom-out extent, coordinate and location texts, the feature count
 * wording, the error-parcel rule and the banner rotation. Each helper is called with plain values,
 * and no window or map is built.
 */
#include "landdesk/workspace/map_tools.h"

#include <gtest/gtest.h>

namespace land::desk {
namespace {

TEST(MapTools, PointerFollowsTheTaskAfterARedraw) {
    const struct {
        const char* task;
        int pointer;
    } cases[] = {{"Zoom in", 51}, {"Zoom out", 52}, {"Pan", 53}, {"Identify", 55}, {"Selection", 1},
                 {"Full Extent", 0}, {"Find", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        EXPECT_EQ(pointerForTask(c.task), c.pointer);
    }
}

TEST(MapTools, ZoomOutDoublesTheExtentAroundTheClick) {
    const Bounds extent{0, 0, 400, 300};
    // The 400 by 300 extent becomes 800 by 600 centred on the click: 1000 ± 400 and 2000 ± 300.
    EXPECT_EQ(zoomOutExtent(extent, 1000, 2000), (Bounds{600, 1700, 1400, 2300}));
}

TEST(MapTools, CoordinateTextsAreCutTwoPlacesAfterThePoint) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{123.4567, "123.45"}, {123, "123"}, {-5.1, "-5.1"}, {0.5, "0.5"}, {587234.999, "587234.99"}, {1e16, "1E+16"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(coordinateText(c.value), c.text);
    }
}

TEST(MapTools, IdentifyLocationIsWholeAboveAThousand) {
    // Each coordinate of 1000 or more shows only its whole part (1500.75 gives 1500). Smaller
    // coordinates keep their decimals.
    EXPECT_EQ(locationText(1500.75, 20.5), "Location:  (1500,20)");
    EXPECT_EQ(locationText(12.5, 40.25), "Location:  (12.5,40.25)");
    EXPECT_EQ(locationText(20.5, 1500.75), "Location:  (20,1500)");
}

TEST(MapTools, FeatureCountTexts) {
    // The plural texts begin with a space and the singular text does not.
    EXPECT_EQ(featuresFoundText(0), QStringLiteral(" 0 features found"));
    EXPECT_EQ(featuresFoundText(1), QStringLiteral("1 feature found"));
    EXPECT_EQ(featuresFoundText(12), QStringLiteral(" 12 features found"));
}

TEST(MapTools, ErrorParcels) {
    const struct {
        const char* shthua;
        const char* kh2003;
        bool error;
    } cases[] = {{"0", "LUC", true}, {"12", "", true}, {"12", "LUC", false}, {"", "LUC", true},
                 {"abc", "ONT", true}, {"7a", "ONT", false}, {" 3", "ONT", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shthua) + "/" + c.kh2003);
        EXPECT_EQ(isErrorParcel(c.shthua, c.kh2003), c.error);
    }
}

TEST(MapTools, BannerRotatesLeftByOneCharacter) {
    EXPECT_EQ(rotateBanner(QStringLiteral("abc")), QStringLiteral("bca"));
    EXPECT_EQ(rotateBanner(QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(rotateBanner(QStringLiteral("Đất ")), QStringLiteral("ất Đ"));
    // A one-character string and an empty string come back unchanged.
    EXPECT_EQ(rotateBanner(QString()), QString());
}

}  // namespace
}  // namespace land::desk
