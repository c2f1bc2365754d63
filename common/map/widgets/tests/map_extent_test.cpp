#include <gtest/gtest.h>

#include <QImage>

#include "common/map/widgets/map.h"
#include "common/map/widgets/tests/shapefile_fixture.h"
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

// The first layers of a map are shown whole: on a map painted while empty
// (Landdesk started without files), and on one whose layers were all closed,
// however the closing, the opening and the paints interleave.
TEST_F(MapExtentTest, FirstLayersAfterAnEmptyMapAreShownWhole) {
    const auto far = [&](const std::string& name) {
        return parcelLayer(folder.path(), name,
                           {{"POLYGON ((5000 7000, 5400 7000, 5400 7200, 5000 7200, 5000 7000))", "LUC", 1}});
    };
    const auto near = parcelLayer(folder.path(), "near", {{"POLYGON ((0 0, 40 0, 40 20, 0 20, 0 0))", "LUC", 1}});
    const struct {
        const char* what;
        bool paintWhileEmpty;  // a paint between the closing and the opening
        bool closeOneByOne;    // Remove of the last layer instead of Clear
    } cases[] = {
        {"cleared, painted, opened", true, false},
        {"cleared and opened before a paint", false, false},
        {"the last layer removed, painted, opened", true, true},
        {"the last layer removed and opened before a paint", false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Map view;
        view.resize(200, 100);
        view.grab();  // painted with no layers
        EXPECT_EQ(view.Extent(), Rectangle{});
        view.Layers().Add(near);
        view.grab();
        EXPECT_DOUBLE_EQ(view.Extent().Width(), 40);
        view.setExtent(Rectangle{10, 20, 15, 5, 0, 0});  // zoomed in
        if (c.closeOneByOne)
            view.Layers().Remove(0);
        else
            view.Layers().Clear();
        view.Refresh();
        if (c.paintWhileEmpty) view.grab();
        auto layer = far("far" + std::to_string(n++));
        ASSERT_TRUE(layer);
        layer->Symbol()->Color = moRed;
        view.Layers().Add(layer);
        EXPECT_DOUBLE_EQ(view.Extent().Left, 5000);
        EXPECT_DOUBLE_EQ(view.Extent().Right, 5400);
        const QImage image = view.grab().toImage();
        EXPECT_DOUBLE_EQ(view.Extent().Right, 5400);
        EXPECT_EQ(image.pixelColor(static_cast<int>(std::lround(view.FromMapX(5200) / 15)),
                                   static_cast<int>(std::lround(view.FromMapY(7100) / 15))),
                  QColor(Qt::red));
    }
}

// An extent set after the layers were closed (a program restoring a view) is
// kept for the layers that come next.
TEST_F(MapExtentTest, AnExtentSetOnTheEmptyMapIsKept) {
    map.Layers().Add(parcelLayer(folder.path(), "a", {{"POLYGON ((0 0, 40 0, 40 20, 0 20, 0 0))", "LUC", 1}}));
    map.grab();
    map.Layers().Clear();
    map.setExtent(Rectangle{10, 30, 15, 5, 0, 0});
    map.Layers().Add(parcelLayer(folder.path(), "b", {{"POLYGON ((0 0, 400 0, 400 200, 0 200, 0 0))", "LUC", 1}}));
    map.grab();
    EXPECT_DOUBLE_EQ(map.Extent().Bottom, 5);
    EXPECT_DOUBLE_EQ(map.Extent().Top, 15);
}

}  // namespace
}  // namespace land::map
