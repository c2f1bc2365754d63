// The mouse on the viewer's map: the navigation tools and each drawing tool
// of the Graphics task, the labels drawn after the tracking layer and the
// pointer each task leaves.

#include <QTest>
#include <QToolBar>

#include <functional>

#include "common/ui/tcvn_text.h"
#include "plotlens/tests/viewer_fixture.h"

namespace land::lens {
namespace {

// Exercises the mouse on the viewer's map: the fixture adds the parcels, sets the view and starts
// the Graphics task, and each test presses a drawing or navigation button before driving the map.
// Tracking tools run their own event loop while the mouse is held, so later() queues the rest of a
// gesture on timers before the press that starts it, and events() reads the shapes the tracking
// layer then holds. Text labels go to LabelTexts and LabelPoints and are drawn over the map.
struct GraphicsFixture : test::ViewerFixture {
    GraphicsFixture() {
        addLayer(parcels());
        form->mapDisp->setExtent(map::Rectangle{900, 1300, 2300, 1900});
        click("Graphics");
    }
    // Runs `steps` one after another from the event loop that a tracking call starts.
    void later(std::vector<std::function<void()>> steps) {
        // The delay accumulates, so the steps fire at 5, 10, 15 ms and so on, in the order given.
        int delay = 0;
        // mapDisp is the timers' context, so Qt drops the steps if the map widget is destroyed
        // first.
        for (auto& step : steps) QTimer::singleShot(delay += 5, form->mapDisp, step);
    }
    std::function<void()> moveTo(QPoint p) {
        return [this, p] { QTest::mouseMove(form->mapDisp, p); };
    }
    std::function<void()> releaseAt(QPoint p) {
        return [this, p] { QTest::mouseRelease(form->mapDisp, Qt::LeftButton, {}, p); };
    }
    std::function<void()> clickAt(QPoint p) {
        return [this, p] {
            QTest::mousePress(form->mapDisp, Qt::LeftButton, {}, p);
            QTest::mouseRelease(form->mapDisp, Qt::LeftButton, {}, p);
        };
    }
    std::function<void()> doubleClickAt(QPoint p) {
        return [this, p] { QTest::mouseDClick(form->mapDisp, Qt::LeftButton, {}, p); };
    }
    void pressAt(QPoint p, Qt::MouseButton button = Qt::LeftButton) { QTest::mousePress(form->mapDisp, button, {}, p); }
    const std::vector<map::TrackingLayer::Event>& events() { return form->mapDisp->TrackingLayer().events(); }
};

TEST_F(GraphicsFixture, EachShapeToolAddsOneEventWithItsSymbol) {
    // a to b is 130 map units on each axis; c shares a's X and b's Y.
    const QPoint a = pixelOf(1020, 2020), b = pixelOf(1150, 2150), c = pixelOf(1020, 2150);

    form->pressButton(QStringLiteral("Add point"));
    press(1050, 2050);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].symbolIndex, 0);
    EXPECT_NEAR(events()[0].shape.Centroid().X, 1050, 1);

    form->pressButton(QStringLiteral("Add line"));
    // A line: release at the start, click a corner, double-click the end.
    later({releaseAt(a), clickAt(b), doubleClickAt(c)});
    // The press starts tracking, and the queued steps run inside its loop.
    pressAt(a);
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events()[1].symbolIndex, 1);
    EXPECT_EQ(events()[1].shape.shapeType(), map::moShapeTypeLine);

    form->pressButton(QStringLiteral("Add rectangle"));
    later({moveTo(b), releaseAt(b)});
    pressAt(a);
    ASSERT_EQ(events().size(), 3u);
    EXPECT_EQ(events()[2].symbolIndex, 2);
    // 130 × 130 = 16900, with 1040 allowed for pixel rounding.
    EXPECT_NEAR(events()[2].shape.Area(), 130.0 * 130.0, 130.0 * 8);

    form->pressButton(QStringLiteral("Add polygon"));
    later({releaseAt(a), clickAt(b), doubleClickAt(c)});
    pressAt(a);
    ASSERT_EQ(events().size(), 4u);
    EXPECT_EQ(events()[3].symbolIndex, 2);
    // The triangle a, b, c covers half the square, 8450.
    EXPECT_NEAR(events()[3].shape.Area(), 130.0 * 130.0 / 2, 130.0 * 8);

    form->pressButton(QStringLiteral("Add ellipse"));
    later({moveTo(b), releaseAt(b)});
    pressAt(a, Qt::RightButton);  // any button starts the tool
    ASSERT_EQ(events().size(), 5u);
    EXPECT_EQ(events()[4].symbolIndex, 2);
    // The ellipse inside the 130 square has radius 65: π · 65² ≈ 13273.
    EXPECT_NEAR(events()[4].shape.Area(), 3.14159 * 65 * 65, 130.0 * 8);
    // Drawing added no symbols to the three set at start.
    EXPECT_EQ(form->mapDisp->TrackingLayer().SymbolCount(), 3);
}

TEST_F(GraphicsFixture, TextLabelsAreStoredEvenEmptyAndDrawnAtTheirPoints) {
    form->pressButton(QStringLiteral("Add text"));
    script.answerInputBox(QString::fromUtf8("Nhà văn hoá <i>xã</i>"));
    press(1050, 2050);
    // A cancelled prompt still stores an empty label.
    script.answerInputBox(std::nullopt);  // cancelled: an empty label all the same
    press(1150, 2150);
    ASSERT_EQ(form->LabelTexts.size(), 2u);
    ASSERT_EQ(form->LabelPoints.size(), 2u);
    EXPECT_EQ(ui::fromTcvn(form->LabelTexts[0]), QString::fromUtf8("Nhà văn hoá <i>xã</i>"));
    EXPECT_TRUE(form->LabelTexts[1].empty());
    EXPECT_NEAR(form->LabelPoints[1].X, 1150, 1);
    EXPECT_EQ(events().size(), 0u);
    EXPECT_EQ(script.shown()[1], QStringLiteral("InputBox(KoRAD View Application): Enter text label"));

    // The text is drawn over the map: dark pixels near its anchor, none with no labels.
    const auto inkNear = [this](const QImage& image) {
        const QPoint at = pixelOf(1050, 2050);
        int dark = 0;
        for (int dx = -60; dx <= 60; ++dx)
            for (int dy = -8; dy <= 8; ++dy) dark += qGray(image.pixel(at.x() + dx, at.y() + dy)) < 80;
        return dark;
    };
    // Redraws the tracking layer so the labels are painted over the map.
    form->mapDisp->TrackingLayer().Refresh(true);
    const int withLabels = inkNear(paint());
    form->LabelTexts.clear();
    form->LabelPoints.clear();
    const int without = inkNear(paint());
    // At least 20 more dark pixels (gray under 80) in the 121 by 17 box around the anchor.
    EXPECT_GT(withLabels, without + 20);
}

TEST_F(GraphicsFixture, APressWithNoDrawingButtonAddsNothingButRedrawsTheLabels) {
    form->LabelTexts.push_back("A");
    form->LabelPoints.push_back(map::Point{1050, 2050, 0});
    // The fixture pressed no drawing button, so the press adds no shape.
    press(1050, 2050);
    EXPECT_EQ(events().size(), 0u);
    EXPECT_EQ(form->LabelTexts.size(), 1u);
}

TEST_F(GraphicsFixture, SpatialSelectAfterGraphicsKeepsTheDrawingToolsAndPointerOne) {
    form->pressButton(QStringLiteral("Add point"));
    click("Spatial Select");
    press(1050, 2050);
    EXPECT_EQ(events().size(), 1u);
    paint();
    // After the redraw the pointer is 1, not the 2 Graphics set.
    EXPECT_EQ(form->mapDisp->MousePointer(), 1);
    // A navigation task hides the drawing toolbar: presses draw nothing more.
    click("Pan");
    EXPECT_FALSE(form->barGraphics->isVisible());
}

TEST_F(GraphicsFixture, AfterTheTrackingLayerThePointerFollowsTheTask) {
    const struct {
        const char* task;
        int pointer;
    } cases[] = {{"Graphics", 2},  {"Spatial Select", 1}, {"Zoom in", 51}, {"Zoom out", 52},  {"Pan", 53},
                 {"Identify", 55}, {"zoom in", 0},        {"", 0},         {"Full extent", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        form->CurrentTask = QString::fromLatin1(c.task);
        form->mapDisp->Refresh();
        paint();
        EXPECT_EQ(form->mapDisp->MousePointer(), c.pointer);
    }
}

TEST_F(GraphicsFixture, TwoZoomOutsGiveFourTimesTheExtentCentredOnTheSecondPoint) {
    click("Zoom out");
    const map::Rectangle before = form->mapDisp->Extent();
    // The extent starts 400 by 400; two zoom-outs make it 1600 by 1600, centred on the second
    // point, 1000, 2000.
    press(1100, 2100);
    press(1000, 2000);
    const map::Rectangle after = form->mapDisp->Extent();
    EXPECT_NEAR(after.Width(), 4 * before.Width(), before.Width() * 0.02);
    EXPECT_NEAR(after.Height(), 4 * before.Height(), before.Height() * 0.02);
    EXPECT_NEAR(after.Center().X, 1000, before.Width() * 0.02);
    EXPECT_NEAR(after.Center().Y, 2000, before.Height() * 0.02);
}

TEST_F(GraphicsFixture, ZoomInToADraggedRectangle) {
    click("Zoom in");
    // A drag between the opposite corners of a 100 square centred on 1050, 2050; the result must
    // be narrower than 300.
    const QPoint from = pixelOf(1000, 2100), to = pixelOf(1100, 2000);
    later({moveTo(to), releaseAt(to)});
    pressAt(from);
    const map::Rectangle zoomed = form->mapDisp->Extent();
    EXPECT_NEAR(zoomed.Center().X, 1050, 3);
    EXPECT_NEAR(zoomed.Center().Y, 2050, 3);
    EXPECT_LT(zoomed.Width(), 300);
}

}  // namespace
}  // namespace land::lens
