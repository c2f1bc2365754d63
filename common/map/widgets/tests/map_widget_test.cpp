#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <QMimeData>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "common/map/widgets/layer_painter.h"
#include "common/map/widgets/map.h"
#include "common/map/widgets/tests/shapefile_fixture.h"
#include "common/map/draw/value_map_renderer.h"
#include "common/ui/tests/test_app.h"

namespace land::map {
namespace {

using testing::parcelLayer;

// A map 200 x 100 pixels (3000 x 1500 twips) over two parcels side by side,
// 0..100 and 100..200 map units wide, 100 high: one map unit a pixel.
class MapWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        map.resize(200, 100);
        parcels = parcelLayer(folder.path(), "thua",
                              {{"POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0))", "LUC", 1},
                               {"POLYGON ((100 0, 200 0, 200 100, 100 100, 100 0))", "ONT", 2}});
        ASSERT_TRUE(parcels);
        map.Layers().Add(parcels);
    }

    QImage shown() { return map.grab().toImage(); }

    QApplication& app = ui::testing::testApp();  // before any widget
    land::testing::TempDir folder;
    Map map;
    std::shared_ptr<MapLayer> parcels;
};

TEST_F(MapWidgetTest, ExtentKeepsTheWindowShapeAndTwipsConvert) {
    const Rectangle full = map.FullExtent();
    EXPECT_DOUBLE_EQ(full.Left, 0);
    EXPECT_DOUBLE_EQ(full.Right, 200);
    EXPECT_DOUBLE_EQ(full.Top, 100);
    EXPECT_DOUBLE_EQ(map.Extent().Width(), 200);

    map.setExtent(Rectangle{50, 100, 100, 50, 0, 0});  // a square: widened to 2:1
    EXPECT_DOUBLE_EQ(map.Extent().Left, 25);
    EXPECT_DOUBLE_EQ(map.Extent().Right, 125);
    EXPECT_DOUBLE_EQ(map.Extent().Bottom, 50);
    EXPECT_DOUBLE_EQ(map.Extent().Top, 100);
    // 100 map units over 200 pixels: half a unit a pixel, 15 twips a pixel.
    EXPECT_DOUBLE_EQ(map.ToMapDistance(30), 1.0);
    const Point p = map.ToMapPoint(1500, 750);  // the window's centre
    EXPECT_DOUBLE_EQ(p.X, 75);
    EXPECT_DOUBLE_EQ(p.Y, 75);
    EXPECT_DOUBLE_EQ(map.FromMapX(75), 1500);

    // A rectangle without size is ignored.
    map.setExtent(Rectangle{60, 60, 70, 70, 0, 0});
    EXPECT_DOUBLE_EQ(map.Extent().Left, 25);
    map.CenterAt(0, 0);
    EXPECT_DOUBLE_EQ(map.Extent().Left, -50);
    EXPECT_DOUBLE_EQ(map.Extent().Top, 25);
}

TEST_F(MapWidgetTest, RenderedPixelsShowFillOutlineAndBackground) {
    auto r = std::make_shared<ValueMapRenderer>();
    r->Field = "KH2003";
    r->setValueCount(2);
    r->setValue(0, "LUC");
    r->setValue(1, "ONT");
    r->Symbol(0).Color = moYellow;
    r->Symbol(1).Color = moGreen;
    r->Symbol(0).OutlineColor = r->Symbol(1).OutlineColor = moBlue;
    parcels->setRenderer(r);
    map.setBackColor(moWhite);
    map.setExtent(Rectangle{-20, 220, 110, -10, 0, 0});  // room round the parcels
    const QImage image = shown();
    auto at = [&](double x, double y) {
        return image.pixelColor(static_cast<int>(std::lround(map.FromMapX(x) / 15)),
                                static_cast<int>(std::lround(map.FromMapY(y) / 15)));
    };
    EXPECT_EQ(at(50, 50), QColor(Qt::yellow));  // inside the LUC parcel
    EXPECT_EQ(at(150, 50), QColor(Qt::green));  // inside the ONT parcel
    EXPECT_EQ(at(100, 50), QColor(Qt::blue));   // on their shared edge
    EXPECT_EQ(at(-10, 50), QColor(Qt::white));  // outside

    // A second layer over the first: index 0 is drawn last, on top.
    auto top = parcelLayer(folder.path(), "top", {{"POLYGON ((40 40, 60 40, 60 60, 40 60, 40 40))", "X", 9}});
    top->Symbol()->Color = moRed;
    map.Layers().Add(top);
    map.Refresh();
    EXPECT_EQ(shown().pixelColor(static_cast<int>(std::lround(map.FromMapX(50) / 15)),
                                 static_cast<int>(std::lround(map.FromMapY(50) / 15))),
              QColor(Qt::red));
}

// Polygons not valid as stored (a bow-tie, a star crossing itself 202 times,
// a ring stored as two parts) are drawn as stored: drawing them does
// not repair them on the window's thread. Once something asks for a shape it
// is repaired, and drawn so.
TEST_F(MapWidgetTest, PolygonsNotValidAsStoredAreDrawnAsStoredWithoutRepairingThem) {
    map.Layers().Clear();
    auto tangled = parcelLayer(folder.path(), "tangled",
                               {{"POLYGON ((0 0, 100 100, 100 0, 0 100, 0 0))", "LUC", 1},
                                {land::testing::starWkt(101, 3, 150, 50, 40), "LUC", 2},
                                {land::testing::ringTwiceWkt(56, 250, 50, 40), "LUC", 3}});
    ASSERT_TRUE(tangled);
    tangled->Symbol()->Color = moRed;
    map.Layers().Add(tangled);
    map.setBackColor(moWhite);
    map.setExtent(Rectangle{0, 300, 100, 0, 0, 0});
    const auto features = tangled->GeoDataset()->features();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as stored" : "repaired");
        map.Refresh();
        const QImage image = shown();
        const auto at = [&](double x, double y) {
            return image.pixelColor(static_cast<int>(std::lround(map.FromMapX(x) / 15)),
                                    static_cast<int>(std::lround(map.FromMapY(y) / 15)));
        };
        EXPECT_EQ(at(20, 50), QColor(Qt::red));    // the bow-tie's left lobe
        EXPECT_EQ(at(50, 20), QColor(Qt::white));  // between its lobes
        EXPECT_EQ(at(250, 50), QColor(Qt::red));   // inside the ring stored twice
        for (size_t f = 0; f < features->size(); ++f) EXPECT_EQ(features->shape(f).isBuilt(), round == 1);
        // asked for: repaired
        for (size_t f = 0; f < features->size(); ++f) {
            EXPECT_FALSE(features->shape(f).invalidPolygon());
        }
    }
}

TEST_F(MapWidgetTest, EventsComeInDrawOrderAndTheTrackingLayerDoesNotRedrawLayers) {
    map.Layers().Add(parcelLayer(folder.path(), "second", {{"POLYGON ((0 0, 10 0, 10 10, 0 0))", "A", 1}}));
    map.Layers().Add(parcelLayer(folder.path(), "third", {{"POLYGON ((0 0, 10 0, 10 10, 0 0))", "B", 2}}));
    std::vector<std::string> order;
    bool drewInside = false;
    QObject::connect(&map, &Map::BeforeLayerDraw, [&](int i) { order.push_back("layer " + std::to_string(i)); });
    QObject::connect(&map, &Map::AfterTrackingLayerDraw, [&] {
        order.push_back("after");
        drewInside = map.DrawShape(Shape(Point{50, 50, 0}), Symbol{});
    });
    shown();
    EXPECT_EQ(order, (std::vector<std::string>{"layer 2", "layer 1", "layer 0", "after"}));
    EXPECT_TRUE(drewInside);
    EXPECT_FALSE(map.DrawShape(Shape(Point{50, 50, 0}), Symbol{}));  // outside the event: nothing
    EXPECT_FALSE(map.DrawText("x", Point{50, 50, 0}, TextSymbol{}));

    const int draws = map.layerDrawCount();
    order.clear();
    map.TrackingLayer().AddEvent(Shape(Point{10, 10, 0}), 0);
    map.TrackingLayer().Refresh(true);
    shown();
    EXPECT_EQ(order, (std::vector<std::string>{"after"}));
    EXPECT_EQ(map.layerDrawCount(), draws);

    // However often Refresh is called before a paint, the layers draw once.
    map.Refresh();
    map.Refresh();
    map.setExtent(Rectangle{0, 100, 100, 0, 0, 0});
    shown();
    EXPECT_EQ(map.layerDrawCount(), draws + 1);

    // A hidden layer raises no event and draws nothing.
    map.Layers().Item(1)->Visible = false;
    order.clear();
    map.Refresh();
    shown();
    EXPECT_EQ(order, (std::vector<std::string>{"layer 2", "layer 0", "after"}));
}

TEST_F(MapWidgetTest, DialogsAskedForWhilePaintingRunAfterThePaint) {
    std::vector<std::string> log;
    QObject::connect(&map, &Map::AfterTrackingLayerDraw, [&] {
        EXPECT_TRUE(map.isPainting());
        map.defer([&] { log.push_back(map.isPainting() ? "during" : "after"); });
    });
    shown();
    EXPECT_TRUE(log.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"after"}));
    map.defer([&] { log.push_back("now"); });
    EXPECT_EQ(log.back(), "now");
}

TEST_F(MapWidgetTest, TrackingLayerDrawsEventsWithTheirSymbols) {
    map.TrackingLayer().setSymbolCount(3);
    map.TrackingLayer().Symbol(2).Color = moBlue;
    map.TrackingLayer().Symbol(2).Style = moSolidFill;
    map.TrackingLayer().AddEvent(Shape(Rectangle{10, 30, 30, 10, 0, 0}), 2);
    map.TrackingLayer().AddEvent(Shape(Rectangle{150, 170, 30, 10, 0, 0}), 7);  // no such symbol
    const QImage image = shown();
    EXPECT_EQ(image.pixelColor(20, 80), QColor(Qt::blue));
    EXPECT_NE(image.pixelColor(160, 80), QColor(Qt::blue));
    map.TrackingLayer().ClearEvents();
    EXPECT_NE(shown().pixelColor(20, 80), QColor(Qt::blue));
}

// What the screen shows of a shown map: its window as the platform holds it,
// not a picture the test has the map paint anew.
class ShownMapTest : public MapWidgetTest {
protected:
    void SetUp() override {
        MapWidgetTest::SetUp();
        map.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
        QCoreApplication::processEvents();
    }
    QColor onScreen(double x, double y) {
        QCoreApplication::processEvents();
        const QImage screen = map.screen()->grabWindow(map.winId()).toImage();
        return screen.pixelColor(static_cast<int>(std::lround(map.FromMapX(x) / 15)),
                                 static_cast<int>(std::lround(map.FromMapY(y) / 15)));
    }
};

// No caller has to ask: whatever changes the collection, the window shows it.
TEST_F(ShownMapTest, EveryChangeOfTheLayersRedrawsTheMap) {
    auto top = parcelLayer(folder.path(), "top", {{"POLYGON ((40 40, 60 40, 60 60, 40 60, 40 40))", "X", 9}});
    ASSERT_TRUE(top);
    top->Symbol()->Color = moRed;
    parcels->Symbol()->Color = moGreen;
    map.Refresh();
    map.setBackColor(moWhite);
    ASSERT_EQ(onScreen(50, 50).name(), QColor(Qt::green).name());

    const struct {
        const char* change;
        std::function<void()> make;
        QColor at50;  // what the screen shows at (50, 50) afterwards
    } cases[] = {
        {"add", [&] { map.Layers().Add(top); }, Qt::red},
        {"remove", [&] { map.Layers().Remove(map.Layers().indexOf(top.get())); }, Qt::green},
        {"reorder",
         [&] {
             map.Layers().Add(top);
             ASSERT_EQ(onScreen(50, 50).name(), QColor(Qt::red).name());
             map.Layers().Clear();
             map.Layers().Add(top);
             map.Layers().Add(parcels);
         },
         Qt::green},
        {"clear", [&] { map.Layers().Clear(); }, Qt::white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        c.make();
        EXPECT_EQ(onScreen(50, 50).name(), c.at50.name());
    }
}

// Runs `steps` one after the other from inside the nested loop of a tracking
// call; steps left when the map goes are dropped with it.
void later(QObject* context, std::vector<std::function<void()>> steps) {
    int delay = 0;
    for (auto& step : steps) QTimer::singleShot(delay += 5, context, step);
}

class TrackingTest : public MapWidgetTest {
protected:
    void SetUp() override {
        MapWidgetTest::SetUp();
        map.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    }
    // Lets the steps that a tracking call did not need run out.
    void TearDown() override { QTest::qWait(40); }
};

TEST_F(TrackingTest, RectangleFromADragNothingOnEscapeAndNoZeroSizeZoom) {
    std::optional<Rectangle> got;
    // The user's moves after the press: queued once the press has arrived, so
    // that a slow machine cannot deliver them before it.
    std::vector<std::function<void()>> steps;
    QObject::connect(&map, &Map::MouseDown, [&](int button, int, double x, double y) {
        EXPECT_EQ(button, 1);
        EXPECT_DOUBLE_EQ(x, 20 * 15.0);
        EXPECT_DOUBLE_EQ(y, 10 * 15.0);
        later(&map, std::exchange(steps, {}));
        got = map.TrackRectangle();
        if (got) map.setExtent(*got);
    });
    steps = {[&] { QTest::mouseMove(&map, QPoint(60, 50)); },
             [&] { QTest::mouseRelease(&map, Qt::LeftButton, Qt::NoModifier, QPoint(60, 50)); }};
    QTest::mousePress(&map, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    ASSERT_TRUE(got);
    EXPECT_DOUBLE_EQ(got->Left, 20);
    EXPECT_DOUBLE_EQ(got->Right, 60);
    EXPECT_DOUBLE_EQ(got->Top, 90);
    EXPECT_DOUBLE_EQ(got->Bottom, 50);
    const Rectangle zoomed = map.Extent();
    EXPECT_DOUBLE_EQ(zoomed.Height(), 40);

    // Esc: nothing, and the extent stays.
    steps = {[&] { QTest::mouseMove(&map, QPoint(80, 60)); }, [&] { QTest::keyClick(&map, Qt::Key_Escape); },
             [&] { QTest::mouseRelease(&map, Qt::LeftButton, Qt::NoModifier, QPoint(80, 60)); }};
    QTest::mousePress(&map, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_FALSE(got);
    EXPECT_EQ(map.Extent(), zoomed);
}

TEST_F(TrackingTest, ClickWithoutDragGivesAPointSizedRectangleThatDoesNotZoom) {
    const Rectangle before = map.Extent();
    std::optional<Rectangle> got;
    QObject::connect(&map, &Map::MouseDown, [&](int, int, double, double) {
        got = map.TrackRectangle();
        if (got) map.setExtent(*got);
    });
    later(&map, {[&] { QTest::mouseRelease(&map, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30)); }});
    QTest::mousePress(&map, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    ASSERT_TRUE(got);
    EXPECT_DOUBLE_EQ(got->Width(), 0);
    EXPECT_DOUBLE_EQ(got->Height(), 0);
    EXPECT_EQ(map.Extent(), before);
}

TEST_F(TrackingTest, LinePolygonAndEllipseShapes) {
    std::optional<Line> line;
    std::optional<Polygon> polygon;
    std::optional<Polygon> ellipse;
    int tool = 0;
    QObject::connect(&map, &Map::MouseDown, [&](int, int, double, double) {
        if (tool == 0)
            line = map.TrackLine();
        else if (tool == 1)
            polygon = map.TrackPolygon();
        else
            ellipse = map.TrackEllipse();
    });
    auto clickAt = [&](QPoint p) {
        return [&map = map, p] {
            QTest::mousePress(&map, Qt::LeftButton, Qt::NoModifier, p);
            QTest::mouseRelease(&map, Qt::LeftButton, Qt::NoModifier, p);
        };
    };
    auto doubleAt = [&](QPoint p) {
        return [&map = map, p] { QTest::mouseDClick(&map, Qt::LeftButton, Qt::NoModifier, p); };
    };

    later(&map, {[&] { QTest::mouseRelease(&map, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); },
                 clickAt(QPoint(50, 10)), doubleAt(QPoint(50, 50))});
    QTest::mousePress(&map, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ(line->Length(), 40 + 40);

    tool = 1;
    later(&map, {[&] { QTest::mouseRelease(&map, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); },
                 clickAt(QPoint(50, 10)), doubleAt(QPoint(50, 50))});
    QTest::mousePress(&map, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_TRUE(polygon);
    EXPECT_DOUBLE_EQ(polygon->Area(), 40 * 40 / 2.0);

    tool = 2;
    later(&map, {[&] { QTest::mouseMove(&map, QPoint(110, 50)); },
                 [&] { QTest::mouseRelease(&map, Qt::LeftButton, Qt::NoModifier, QPoint(110, 50)); }});
    QTest::mousePress(&map, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_TRUE(ellipse);
    EXPECT_NEAR(ellipse->Area(), 3.14159 * 50 * 20, 50 * 20 * 0.01);
    const Rectangle e = ellipse->Extent();
    EXPECT_NEAR(e.Left, 10, 1e-9);
    EXPECT_NEAR(e.Right, 110, 1e-9);

    // A polygon given up with Esc is nothing.
    tool = 1;
    later(&map, {[&] { QTest::mouseRelease(&map, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); },
                 clickAt(QPoint(50, 10)), [&] { QTest::keyClick(&map, Qt::Key_Escape); }});
    QTest::mousePress(&map, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(polygon);
}

TEST_F(TrackingTest, PanMovesTheExtentWithTheDragAndRedrawsOnce) {
    QObject::connect(&map, &Map::MouseDown, [&](int, int, double, double) { map.Pan(); });
    shown();
    const int draws = map.layerDrawCount();
    const Rectangle before = map.Extent();
    later(&map, {[&] { QTest::mouseMove(&map, QPoint(40, 30)); }, [&] { QTest::mouseMove(&map, QPoint(70, 40)); },
                 [&] { QTest::mouseRelease(&map, Qt::LeftButton, Qt::NoModifier, QPoint(70, 40)); }});
    QTest::mousePress(&map, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    shown();
    EXPECT_DOUBLE_EQ(map.Extent().Left, before.Left - 50);
    EXPECT_DOUBLE_EQ(map.Extent().Top, before.Top + 20);
    EXPECT_EQ(map.layerDrawCount(), draws + 1);
}

// Esc and the release arriving together (a busy machine delivers them in one
// go, before the tracking call returns): the call stays cancelled.
TEST_F(TrackingTest, EscFollowedAtOnceByTheReleaseStaysCancelled) {
    for (const bool pan : {false, true}) {
        SCOPED_TRACE(pan ? "pan" : "rectangle");
        const Rectangle before = map.Extent();
        std::optional<Rectangle> got;
        QObject::connect(
            &map, &Map::MouseDown, &map,
            [&, pan](int, int, double, double) {
                later(&map, {[&] { QTest::mouseMove(&map, QPoint(70, 40)); },
                             [&] {
                                 QTest::keyClick(&map, Qt::Key_Escape);
                                 QTest::mouseRelease(&map, Qt::LeftButton, Qt::NoModifier, QPoint(70, 40));
                             }});
                if (pan)
                    map.Pan();
                else
                    got = map.TrackRectangle();
            },
            Qt::SingleShotConnection);
        QTest::mousePress(&map, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        EXPECT_FALSE(got);
        EXPECT_EQ(map.Extent(), before);
    }
}

TEST_F(TrackingTest, MouseMoveReportsButtonShiftAndTwips) {
    QSignalSpy moves(&map, &Map::MouseMove);
    QTest::mouseMove(&map, QPoint(10, 20));
    ASSERT_GE(moves.count(), 1);
    const auto args = moves.last();
    EXPECT_EQ(args[0].toInt(), 0);
    EXPECT_DOUBLE_EQ(args[2].toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(args[3].toDouble(), 300.0);
    QSignalSpy downs(&map, &Map::MouseDown);
    QTest::mousePress(&map, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 5));
    QTest::mouseRelease(&map, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 5));
    ASSERT_EQ(downs.count(), 1);
    EXPECT_EQ(downs[0][0].toInt(), 2);
    EXPECT_EQ(downs[0][1].toInt(), 1);
}

TEST_F(MapWidgetTest, MousePointerCodesSetTheCursor) {
    struct Case {
        int code;
        Qt::CursorShape shape;
    };
    const Case cases[] = {{moArrow, Qt::ArrowCursor},       {moCross, Qt::CrossCursor},
                          {moHourglass, Qt::WaitCursor},    {moZoomIn, Qt::BitmapCursor},
                          {moZoomOut, Qt::BitmapCursor},    {moPan, Qt::OpenHandCursor},
                          {moIdentify, Qt::WhatsThisCursor}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        map.setMousePointer(c.code);
        EXPECT_EQ(map.MousePointer(), c.code);
        EXPECT_EQ(map.cursor().shape(), c.shape);
    }
    map.setMousePointer(moDefault);
    EXPECT_EQ(map.MousePointer(), moDefault);
    EXPECT_EQ(map.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(MapWidgetTest, TextsDrawnInTheEventShowTcvn3AndFlashingLeavesTheLayers) {
    TextSymbol big;
    big.Height = 40;  // map units: 40 pixels here
    big.Color = moRed;
    QObject::connect(&map, &Map::AfterTrackingLayerDraw, [&] {
        EXPECT_TRUE(map.DrawText("\xB8t", Point{100, 50, 0}, big));  // TCVN3 a-acute, t
    });
    const QImage image = shown();
    int red = 0;
    for (int x = 80; x < 120; ++x)
        for (int y = 30; y < 70; ++y)
            if (image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 80) ++red;
    EXPECT_GT(red, 20);

    const int draws = map.layerDrawCount();
    map.setFlashInterval(1);
    map.FlashShape(Shape(Rectangle{10, 50, 50, 10, 0, 0}), 2);
    EXPECT_EQ(map.layerDrawCount(), draws);
}

TEST_F(MapWidgetTest, DroppedFilesAreOfferedThenDeliveredAfterTheDrop) {
    QStringList offered, dropped;
    QObject::connect(&map, &Map::DragOverFiles, [&](const QStringList& files, bool& accept) {
        offered = files;
        accept = true;
    });
    QObject::connect(&map, &Map::DragDropFiles, [&](const QStringList& files, double, double) { dropped = files; });
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/data/thua.shp"), QUrl::fromLocalFile("/data/nha.shp")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&map, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(offered.size(), 2);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&map, &drop);
    EXPECT_TRUE(dropped.isEmpty());  // not from inside the drop
    QCoreApplication::processEvents();
    EXPECT_EQ(dropped, (QStringList{"/data/thua.shp", "/data/nha.shp"}));
}

// Waits, handling none of the window's events, until the threads of the
// frame drawn beside `map` are done: its finish then waits in the queue
// behind whatever the test does next. The bound only keeps a hung drawing
// from hanging the suite.
void composedUnshown(const Map& map) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!map.isComposed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(map.isComposed());
}

// A map whose AfterTrackingLayerDraw draws more than the window draws at
// once: texts of several symbols (underlined, bold, turned, coloured) over the
// whole window, with shapes between them and over them at the end.
class BigFrameTest : public MapWidgetTest {
protected:
    struct Text {
        std::string text;
        Point at;
        size_t symbol;
    };
    struct Mark {
        Shape shape;
        Symbol symbol;
    };

    void SetUp() override {
        MapWidgetTest::SetUp();
        map.resize(400, 300);
        for (int i = 0; i < 6; ++i) {
            TextSymbol s;
            s.Height = 8 + 2 * i;
            s.Font.Underline = i % 2 == 1;
            s.Font.Bold = i == 2;
            s.Color = i == 4 ? moBlue : moBlack;
            s.HorizontalAlignment = i % 3 == 0 ? moAlignRight : moAlignLeft;
            s.VerticalAlignment = i % 3 == 1 ? moAlignBottom : moAlignTop;
            s.Rotation = i == 5 ? 30 : 0;
            symbols.push_back(s);
        }
        const std::string words[] = {"LUC", "1234", "\xb8t", "ONT+CLN", "7", "12/3"};
        Symbol outline;
        outline.Style = moTransparentFill;
        outline.OutlineColor = moRed;
        Symbol marker;
        marker.SymbolType = moPointSymbol;
        marker.Color = moGreen;
        marker.Size = 6;
        const size_t count = Map::kDrawnAtOnce * 2;
        for (size_t i = 0; i < count; ++i) {
            // Spread over the window (400 x 300 map units) and a little beyond it.
            const double x = -10 + std::fmod(static_cast<double>(i) * 37.31, 420.0);
            const double y = -10 + std::fmod(static_cast<double>(i) * 11.77, 320.0);
            items.emplace_back(Text{words[i % std::size(words)], Point{x, y, 0}, i % symbols.size()});
            if (i % 5000 == 2500) items.emplace_back(Mark{Shape(Rectangle{x, x + 60, y + 40, y, 0, 0}), outline});
            if (i % 5000 == 4000) items.emplace_back(Mark{Shape(Point{x, y, 0}), marker});
        }
        items.emplace_back(Mark{Shape(Line({Point{0, 0, 0}, Point{400, 300, 0}})), outline});
        QObject::connect(&map, &Map::AfterTrackingLayerDraw, [this] {
            ++draws;
            for (const auto& item : items) {
                if (const auto* t = std::get_if<Text>(&item))
                    map.DrawText(t->text, t->at, symbols[t->symbol]);
                else
                    map.DrawShape(std::get<Mark>(item).shape, std::get<Mark>(item).symbol);
            }
        });
    }

    // The frame as one painter draws it, item after item, over the layers.
    QImage drawnAtOnce() {
        QImage image = map.layerImage();
        QPainter p(&image);
        TextCache texts;
        LayerPainter painter(p, map.view());
        for (const auto& item : items) {
            if (const auto* t = std::get_if<Text>(&item))
                painter.drawText(t->text, t->at.X, t->at.Y, symbols[t->symbol], texts);
            else
                painter.drawGeometry(std::get<Mark>(item).shape.geos(), std::get<Mark>(item).symbol);
        }
        return image;
    }

    // Lets the window run until the frame drawn beside it is done.
    // The bound only keeps a hung drawing from hanging the suite: a loaded
    // machine or a sanitizer build draws many times slower.
    void finish() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !map.isComposing(); }, 300000));
        ASSERT_FALSE(map.isComposing());
    }

    std::vector<TextSymbol> symbols;
    std::vector<std::variant<Text, Mark>> items;
    int draws = 0;
};

TEST_F(BigFrameTest, DrawnInBandsTheFrameHasThePixelsOfOneDrawnAtOnce) {
    shown();
    EXPECT_TRUE(map.isComposing());
    finish();
    EXPECT_EQ(draws, 1);
    const QImage expected = drawnAtOnce();
    EXPECT_TRUE(map.frame() == expected);
    EXPECT_TRUE(shown().convertToFormat(expected.format()) == expected);  // shown again, not drawn again
    EXPECT_EQ(draws, 1);

    // A picture with fewer items than the limit is drawn at once, the same way.
    items.resize(Map::kDrawnAtOnce / 2);
    map.Refresh();
    shown();
    EXPECT_FALSE(map.isComposing());
    EXPECT_TRUE(map.frame() == drawnAtOnce());
}

// The window handles input between the event that fills the frame and the
// frame's end: the paint returns at once, showing the last whole frame, and a
// mouse move posted meanwhile is handled before the new frame shows.
TEST_F(BigFrameTest, TheWindowAnswersInputWhileABigFrameIsDrawn) {
    const QImage layers = map.layerImage();
    std::vector<std::string> order;
    QObject::connect(&map, &Map::MouseMove,
                     [&] { order.push_back(map.isComposing() ? "move while drawing" : "move after"); });
    QObject::connect(&map, &Map::AfterTrackingLayerDraw, [&] {
        QCoreApplication::postEvent(&map, new QMouseEvent(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10),
                                                          Qt::NoButton, Qt::NoButton, Qt::NoModifier));
    });
    const QImage first = shown();
    EXPECT_TRUE(first.convertToFormat(layers.format()) == layers);  // no half-drawn labels
    finish();
    EXPECT_EQ(order, (std::vector<std::string>{"move while drawing"}));
    const QImage whole = map.frame();

    // A redraw at the same view shows the last whole frame until the new one is done.
    symbols[0].Color = moRed;
    map.TrackingLayer().Refresh(true);
    EXPECT_TRUE(shown().convertToFormat(whole.format()) == whole);
    finish();
    EXPECT_TRUE(map.frame() == drawnAtOnce());
}

// The finish of a frame whose threads are done but whose window has not yet
// handled it must end that frame only: not the next one, which may stand at
// the same address, nor a redraw asked for after it began.
TEST_F(BigFrameTest, AFramesFinishEndsThatFrameOnly) {
    const struct {
        const char* name;
        std::function<void()> next;
        bool shownBeforeEvents;  // the next frame starts before the queued finish is handled
    } cases[] = {
        {"refresh", [&] { map.Refresh(); }, true},
        {"zoom",
         [&] {
             map.setExtent(Rectangle{0, 200, 150, 0, 0, 0});
         },
         true},
        {"tracking layer refresh",
         [&] {
             symbols[0].Color = moRed;
             map.TrackingLayer().Refresh(true);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        map.Refresh();
        shown();
        ASSERT_TRUE(map.isComposing());
        composedUnshown(map);
        c.next();
        if (c.shownBeforeEvents) {
            shown();
            QCoreApplication::processEvents();
        } else {
            QCoreApplication::processEvents();
            shown();
        }
        EXPECT_TRUE(map.isComposing() || map.frame() == drawnAtOnce());
        finish();
        EXPECT_TRUE(map.frame() == drawnAtOnce());
    }
}

TEST_F(BigFrameTest, ARedrawAskedWhileAFrameIsDrawnReplacesIt) {
    shown();
    ASSERT_TRUE(map.isComposing());
    symbols[1].Color = moGreen;
    map.setExtent(Rectangle{0, 200, 150, 0, 0, 0});
    shown();
    finish();
    EXPECT_EQ(draws, 2);
    EXPECT_TRUE(map.frame() == drawnAtOnce());

    // A window closed while it draws a frame stops its threads first; one
    // closed once its threads are done drops the finish they left queued.
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "closed with its finish queued" : "closed while drawing");
        auto closed = std::make_unique<Map>();
        closed->resize(400, 300);
        closed->Layers().Add(parcels);
        QObject::connect(closed.get(), &Map::AfterTrackingLayerDraw, [&] {
            for (size_t i = 0; i <= Map::kDrawnAtOnce; ++i) closed->DrawText("LUC", Point{50, 50, 0}, symbols[1]);
        });
        closed->grab();
        EXPECT_TRUE(closed->isComposing());
        if (whole) composedUnshown(*closed);
        closed.reset();
        QCoreApplication::processEvents();
    }
}

}  // namespace
}  // namespace land::map
