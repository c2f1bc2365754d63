#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <functional>
#include <ctime>
#include <vector>

#include "common/map/draw/class_breaks_renderer.h"
#include "common/map/draw/label_placer.h"
#include "common/map/draw/label_renderer.h"
#include "common/map/widgets/layer_painter.h"
#include "common/map/widgets/tests/shapefile_fixture.h"
#include "common/map/draw/tests/style_fixtures.h"
#include "common/map/draw/value_map_renderer.h"
#include "common/ui/tests/test_app.h"

namespace land::map {
namespace {

using testing::box;
using testing::parcelTable;
using testing::square;

// Two parcels side by side, 10 map units each, drawn 100 x 50 pixels at 5
// pixels a unit: the first parcel covers pixels 0..50, the second 50..100.
class PainterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::testing::testApp();
        table = parcelTable();
        table->append(square(0, 0, 10), {"LUC", "1", 100.0});
        table->append(square(10, 0, 10), {"ONT", "2", 300.0});
        view.setSize(100, 50);
        ASSERT_TRUE(view.setExtent(box(0, 0, 20, 10)));
    }

    QImage draw(const Symbol& symbol, const Renderer* renderer) {
        QImage image(100, 50, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        LayerPainter(p, view).drawFeatures(*table, symbol, renderer);
        return image;
    }

    std::unique_ptr<FeatureTable> table;
    MapView view;
};

TEST_F(PainterTest, ValueMapColoursEachParcelWithOutlineOnItsEdge) {
    ValueMapRenderer r;
    r.Field = "KH2003";
    r.setValueCount(2);
    r.setValue(0, "ONT");
    r.setValue(1, "LUC");
    r.Symbol(0).Color = moRed;
    r.Symbol(1).Color = moYellow;
    for (int i = 0; i < 2; ++i) {
        r.Symbol(i).Outline = true;
        r.Symbol(i).OutlineColor = moBlue;
    }
    view.setExtent(box(-1, -1, 21, 11));  // a margin of background round the parcels
    const QImage image = draw(Symbol{}, &r);
    const QPoint insideLuc(20, 25), insideOnt(75, 25);
    EXPECT_EQ(image.pixelColor(insideLuc), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(insideOnt), QColor(Qt::red));
    // The shared edge at x = 10 map units.
    const int edge = static_cast<int>(std::lround(view.toPixelX(10)));
    EXPECT_EQ(image.pixelColor(edge, 25), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(1, 25), QColor(Qt::white));  // outside both
}

TEST_F(PainterTest, UnclassifiedFeaturesAreNotDrawnAndFillStylesApply) {
    ClassBreaksRenderer r;
    r.Field = "DIENTICH";
    r.setBreakCount(1);
    r.setBreak(0, 200);
    r.Symbol(0).Color = moGreen;
    r.Symbol(0).Outline = false;
    r.Symbol(1).Color = moGreen;
    r.Symbol(1).Style = moTransparentFill;
    r.Symbol(1).OutlineColor = moRed;
    const QImage image = draw(Symbol{}, &r);
    EXPECT_EQ(image.pixelColor(25, 25), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(75, 25), QColor(Qt::white));  // transparent fill

    r.Field = "NOSUCH";
    const QImage none = draw(Symbol{}, &r);
    EXPECT_EQ(none.pixelColor(25, 25), QColor(Qt::white));
}

TEST_F(PainterTest, LayerSymbolWithoutRendererAndLabelsOverIt) {
    Symbol fill;
    fill.Color = moYellow;
    fill.Outline = false;
    EXPECT_EQ(draw(fill, nullptr).pixelColor(50, 25), QColor(Qt::yellow));

    LabelPlacer placer;
    placer.Field = "SHTHUA";
    placer.DefaultSymbol.Height = 6;  // 30 pixels high
    placer.DefaultSymbol.Color = moBlack;
    const QImage labelled = draw(fill, &placer);
    int dark = 0;
    for (int x = 15; x < 35; ++x)
        for (int y = 10; y < 40; ++y)
            if (labelled.pixelColor(x, y).lightness() < 100) ++dark;
    EXPECT_GT(dark, 10);  // the "1" stands in the first parcel
    placer.DrawBackground = false;
    EXPECT_EQ(draw(fill, &placer).pixelColor(5, 5), QColor(Qt::white));
}

// Texts drawn through a cache of fonts and laid-out texts, as the map draws
// thousands of labels, give the very pixels of texts drawn one by one.
TEST_F(PainterTest, CachedTextsDrawTheSamePixelsAsPlainOnes) {
    view.setSize(400, 300);
    ASSERT_TRUE(view.setExtent(box(0, 0, 400, 300)));
    std::vector<TextSymbol> symbols;
    for (const int h : {moAlignLeft, moAlignRight, moAlignCenter})
        for (const int v : {moAlignTop, moAlignBottom, moAlignVCenter}) {
            TextSymbol s;
            s.Height = 9 + symbols.size() % 7;
            s.HorizontalAlignment = h;
            s.VerticalAlignment = v;
            s.Font.Underline = symbols.size() % 2 == 0;
            s.Font.Bold = symbols.size() % 3 == 0;
            s.Color = symbols.size() % 2 ? moBlack : moBlue;
            symbols.push_back(s);
        }
    symbols.back().Rotation = 30;
    const std::string texts[] = {"LUC", "1234", "\xb8t", "ONT+CLN", "7"};
    QImage plain(400, 300, QImage::Format_RGB32), cached(400, 300, QImage::Format_RGB32);
    plain.fill(Qt::white);
    cached.fill(Qt::white);
    QPainter pp(&plain), pc(&cached);
    TextCache cache;
    for (int i = 0; i < 600; ++i) {
        const double x = 10 + (i * 37.31) - 380 * std::floor((i * 37.31) / 380);
        const double y = 10 + (i * 11.77) - 280 * std::floor((i * 11.77) / 280);
        const TextSymbol& s = symbols[static_cast<size_t>(i) % symbols.size()];
        const std::string& t = texts[static_cast<size_t>(i) % std::size(texts)];
        LayerPainter(pp, view).drawText(t, x, y, s);
        LayerPainter(pc, view).drawText(t, x, y, s, cache);
    }
    pp.end();
    pc.end();
    EXPECT_TRUE(plain == cached);
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Parcels of shells nested 300, 4,000 and 8,000 deep, as a file stores them:
// GEOS's validity test alone took 0.2, 25 and over 60 s of processor time on
// them, on every frame and again for the identify window. Their fate is
// decided by their rings, once: each step below (every frame, the identify
// window's shape, a label's centroid, the frames after) takes a small part
// of that, counted in the thread's processor time.
TEST(CostlyShapes, NoFrameIdentifyOrLabelPaysForAValidityTestOrARepair) {
    ui::testing::testApp();
    land::testing::TempDir dir;
    const int depths[] = {300, 4000, 8000};
    std::vector<testing::ParcelRow> rows;
    for (const int depth : depths)
        rows.push_back({land::testing::nestedShellsWkt(depth, 60, 0, 0, 3.0 * depth + 30), "ONT", depth});
    const auto layer = testing::parcelLayer(dir.path(), "nested", rows);
    ASSERT_TRUE(layer);
    const FeatureTable& table = *layer->GeoDataset()->features();
    MapView view;
    view.setSize(200, 200);
    ASSERT_TRUE(view.setExtent(box(-25000, -25000, 25000, 25000)));
    QImage image(200, 200, QImage::Format_RGB32);
    const auto frame = [&] {
        QPainter p(&image);
        const double start = threadSeconds();
        LayerPainter(p, view).drawFeatures(table, Symbol{}, nullptr);
        return threadSeconds() - start;
    };
    constexpr double kStep = 3.0;  // seconds of processor time, far below what GEOS's test took
    for (int i = 0; i < 3; ++i) EXPECT_LT(frame(), kStep) << "frame " << i;
    for (size_t f = 0; f < table.size(); ++f) {
        SCOPED_TRACE(depths[f]);
        double start = threadSeconds();
        EXPECT_EQ(table.shape(f).polygonFate(), PolygonFate::KeptTooCostly);
        EXPECT_LT(threadSeconds() - start, kStep) << "the identify window's shape";
        start = threadSeconds();
        table.shape(f).Centroid();
        EXPECT_TRUE(table.shape(f).invalidPolygon());
        EXPECT_LT(threadSeconds() - start, kStep) << "a label's centroid, asked again";
    }
    for (int i = 0; i < 2; ++i) EXPECT_LT(frame(), kStep) << "frame after the shapes are built " << i;
}

// Stars whose edges cross 1,010 times, each just under what a repair may cost
// (half a second of GEOS): the layer's labels, by either label renderer, and
// the window's searches (a point in a parcel, a distance from one) use the
// parcels as drawn, their stored rings; none is built, and so none is tested
// or repaired, on the thread that draws and answers the window.
TEST(CostlyShapes, LabelsAndTheWindowsSearchesBuildNoParcel) {
    ui::testing::testApp();
    land::testing::TempDir dir;
    std::vector<testing::ParcelRow> rows;
    for (int i = 0; i < 4; ++i) rows.push_back({land::testing::starWkt(101, 11, 1000.0 * i, 0, 300), "ONT", i + 1});
    const auto layer = testing::parcelLayer(dir.path(), "stars", rows);
    ASSERT_TRUE(layer);
    const FeatureTable& table = *layer->GeoDataset()->features();
    MapView view;
    view.setSize(200, 200);
    ASSERT_TRUE(view.setExtent(box(-500, -2000, 3500, 2000)));
    QImage image(200, 200, QImage::Format_RGB32);
    LabelRenderer labels;
    labels.Field = "SHTHUA";
    LabelPlacer placer;
    placer.Field = "SHTHUA";
    const struct {
        const char* path;
        std::function<bool()> run;  // whether it found or drew what it should
    } paths[] = {
        {"LabelRenderer",
         [&] {
             QPainter p(&image);
             LayerPainter(p, view).drawFeatures(table, Symbol{}, &labels);
             return labels.labels(table, view.extent()).size() == table.size();
         }},
        {"LabelPlacer",
         [&] {
             QPainter p(&image);
             LayerPainter(p, view).drawFeatures(table, Symbol{}, &placer);
             return true;
         }},
        {"a point in a parcel",
         [&] {
             auto found = layer->SearchShape(Shape(Point{2300, 0, 0}), moPointInPolygon, {}, SearchOf::AsDrawn);
             return found && found.value()->Count() == 1;
         }},
        {"a distance from a parcel",
         [&] {
             auto found = layer->SearchByDistance(Point{1302, 0, 0}, 5, {}, SearchOf::AsDrawn);
             return found && found.value()->Count() == 1;
         }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.path);
        EXPECT_TRUE(path.run());
        for (size_t f = 0; f < table.size(); ++f) EXPECT_FALSE(table.shape(f).isBuilt()) << f;
    }
    // what the batches search: the shapes, built and repaired
    auto found = layer->SearchShape(Shape(Point{2300, 0, 0}), moPointInPolygon);
    ASSERT_TRUE(found);
    EXPECT_TRUE(table.shape(2).isBuilt());
}

}  // namespace
}  // namespace land::map
