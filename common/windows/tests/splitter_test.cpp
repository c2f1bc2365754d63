#include "common/windows/splitter.h"

#include <gtest/gtest.h>

#include "common/ui/tests/test_app.h"
#include "common/ui/twips.h"

namespace land::windows {
namespace {

// A window 600 px wide with the legend from 8 px, the bar at 200 px (4 px wide)
// and the map after it.
struct SplitterFixture : ::testing::Test {
    SplitterFixture() {
        window.setGeometry(0, 0, 600, 400);
        legend = new QWidget(&window);
        legend->setGeometry(8, 32, 192, 300);
        map = new QWidget(&window);
        map->setGeometry(204, 32, 380, 300);
        bar = new Splitter(&window, &window, legend, map);
        bar->setGeometry(200, 32, 4, 300);
    }
    // Drags the bar by `dx` twips with the pointer at 50 twips within it.
    void drag(int dx) {
        bar->MouseDown(1, 0, 50, 0);
        bar->MouseMove(1, 0, 50 + dx, 0);
        if (bar->dragging()) bar->MouseUp(1, 0, 50 + dx, 0);
    }
    QApplication& app = ui::testing::testApp();  // before any widget
    QWidget window;
    QWidget* legend;
    QWidget* map;
    Splitter* bar;
};

TEST_F(SplitterFixture, ReleaseSizesLegendAndMapAroundTheBar) {
    drag(ui::toTwips(100));
    EXPECT_EQ(bar->x(), 300);
    EXPECT_EQ(legend->width(), 300 - 8);
    EXPECT_EQ(map->x(), 304);
    // outer width - legend - bar - 180 twips
    EXPECT_EQ(map->width(), 600 - 292 - 4 - 12);
}

TEST_F(SplitterFixture, DraggingLeftStopsAt350TwipsAndEndsTheDrag) {
    drag(-ui::toTwips(400));
    EXPECT_FALSE(bar->dragging());
    EXPECT_EQ(ui::toTwips(bar->x()), 345);  // 350 twips, on whole pixels
    EXPECT_EQ(legend->width(), bar->x() - legend->x());
    bar->MouseMove(1, 0, 50 + ui::toTwips(100), 0);  // the drag has ended: no effect
    EXPECT_EQ(ui::toTwips(bar->x()), 345);
}

TEST_F(SplitterFixture, DraggingRightLeavesTheMapAFewPixelsWide) {
    drag(ui::toTwips(5000));
    EXPECT_GE(map->width(), Splitter::kMinMapWidth / ui::kFormTwipsPerPixel);
    EXPECT_LE(map->x() + map->width(), window.frameGeometry().width());
    EXPECT_EQ(map->x(), bar->x() + bar->width());
}

TEST_F(SplitterFixture, MoveWithoutTheLeftButtonDoesNothing) {
    bar->MouseDown(1, 0, 50, 0);
    bar->MouseMove(0, 0, 50 + ui::toTwips(100), 0);
    EXPECT_EQ(bar->x(), 200);
}

}  // namespace
}  // namespace land::windows
