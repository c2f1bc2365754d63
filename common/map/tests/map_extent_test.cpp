#include <gtest/gtest.h>

#include <QImage>

#include "common/map/map.h"
#include "common/map/tests/shapefile_fixture.h"
#include "common/ui/tests/test_app.h"

namespace land::map {
namespace {

using testing::parcelLayer;

// A map window 200 x 100 pixels (3000 x 1500 twips), never painted yet.
class MapExtentTest : public ::testing::Test {
protected:
    void SetUp() override { map.resize(200, 100); }

    QColor pixelAt(const QImage& image, double x, double y) {
        return image.pixelColor(static_cast<int>(std::lround(map.FromMapX(x) / 15)),
                                static_cast<int>(std::lround(map.FromMapY(y) / 15)));
    }

    QApplication& app = ui::testing::testApp();  // before any widget
    land::testing::TempDir folder;
    Map map;
};

// Programs convert twips before the window is first drawn (handlers run
// headless, forms convert at load): every conversion must use the extent the
// window will show, the full extent, as Extent and ToMapPoint already do.
TEST_F(MapExtentTest, ConversionsBeforeTheFirstPaintUseTheFullExtent) {
    map.Layers().Add(parcelLayer(folder.path(), "thua", {{"POLYGON ((0 0, 400 0, 400 200, 0 200, 0 0))", "LUC", 1}}));
    // 400 x 200 map units over 200 x 100 pixels: two map units a pixel.
    EXPECT_DOUBLE_EQ(map.Extent().Width(), 400);
    EXPECT_DOUBLE_EQ(map.ToMapPoint(1500, 750).X, 200);
    EXPECT_DOUBLE_EQ(map.ToMapDistance(150), 20);  // 10 pixels
    EXPECT_DOUBLE_EQ(map.FromMapX(200), 1500);
    EXPECT_DOUBLE_EQ(map.FromMapY(200), 0);
}

// A layer whose shapes have no width or no height (one house, houses along
// one street) still shows them, centred, instead of an empty window.
TEST_F(MapExtentTest, LayersWithoutWidthOrHeightAreShown) {
    struct Case {
        const char* wkt;
        OGRwkbGeometryType type;
        double x, y;  // a map point that the shape covers
    };
    const Case cases[] = {
        {"POINT (500 300)", wkbPoint, 500, 300},
        {"LINESTRING (100 50, 300 50)", wkbLineString, 200, 50},
        {"LINESTRING (70 10, 70 90)", wkbLineString, 70, 50},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wkt);
        Map view;
        view.resize(200, 100);
        auto layer = parcelLayer(folder.path(), "flat" + std::to_string(n++), {{c.wkt, "DGT", 1}}, c.type);
        ASSERT_TRUE(layer);
        layer->Symbol()->Color = moRed;
        layer->Symbol()->Size = 5;
        view.Layers().Add(layer);
        const Rectangle shown = view.Extent();
        EXPECT_GT(shown.Width(), 0);
        EXPECT_GT(shown.Height(), 0);
        EXPECT_NEAR((shown.Left + shown.Right) / 2, (view.FullExtent().Left + view.FullExtent().Right) / 2, 1e-9);
        EXPECT_NEAR((shown.Bottom + shown.Top) / 2, (view.FullExtent().Bottom + view.FullExtent().Top) / 2, 1e-9);
        const QImage image = view.grab().toImage();
        const QColor at = image.pixelColor(static_cast<int>(std::lround(view.FromMapX(c.x) / 15)),
                                           static_cast<int>(std::lround(view.FromMapY(c.y) / 15)));
        EXPECT_EQ(at, QColor(Qt::red));
    }
}

}  // namespace
}  // namespace land::map
