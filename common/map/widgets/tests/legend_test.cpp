/*
 * Tests the Legend widget against a Map that holds two one-shape layers written to a temporary
 * folder. Each test gets a fresh fixture whose legend is already bound to the map and loaded. The
 * tests check entry order, the link between check boxes and each layer's Visible flag, the active
 * layer and double-click signal, and the rows a renderer adds under its layer.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "common/map/draw/class_breaks_renderer.h"
#include "common/map/widgets/legend.h"
#include "common/map/widgets/map.h"
#include "common/map/widgets/tests/shapefile_fixture.h"
#include "common/ui/tests/test_app.h"

namespace land::map {
namespace {

using testing::parcelLayer;

// Members are built in declaration order, so the QApplication exists before any widget and the
// folder exists before the layers that use it.
class LegendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Added in this order: "duong" ends at index 0, the top.
        map.Layers().Add(parcelLayer(folder.path(), "thua", {{"POLYGON ((0 0, 1 0, 1 1, 0 0))", "LUC", 1}}));
        map.Layers().Add(parcelLayer(folder.path(), "duong", {{"LINESTRING (0 0, 1 1)", "DGT", 2}}, wkbLineString));
        // The legend is bound to the map first, then initialised, then loaded.
        legend.BindMap(&map);
        legend.InitLegend();
        legend.LoadLegend(true);
    }

    QApplication& app = ui::testing::testApp();
    land::testing::TempDir folder;
    Map map;
    Legend legend;
};

// The legend lists layers from index 0 down, so the top layer "duong" is the first row. With no
// row selected, the active layer is -1.
TEST_F(LegendTest, EntriesListIndexZeroFirstWithCheckBoxesFromVisible) {
    ASSERT_EQ(legend.entryCount(), 2);
    EXPECT_EQ(legend.tree()->topLevelItem(0)->text(0), QStringLiteral("duong"));
    EXPECT_EQ(legend.tree()->topLevelItem(1)->text(0), QStringLiteral("thua"));
    EXPECT_TRUE(legend.LayerChecked(0));
    EXPECT_EQ(legend.ActiveLayerIndex(), -1);

    map.Layers().Item(1)->Visible = false;
    legend.RefreshLegend(0);
    EXPECT_FALSE(legend.LayerChecked(1));

    legend.ClearLegend();
    EXPECT_EQ(legend.entryCount(), 0);
    EXPECT_EQ(legend.ActiveLayerIndex(), -1);
}

// With two layers, 2 is one past the last index and -1 is below the first. Neither call changes
// anything, and LayerChecked reports false for both.
TEST_F(LegendTest, LayerCheckedSetsVisibleAndIgnoresIndexesOutOfRange) {
    legend.setLayerChecked(1, false);
    EXPECT_FALSE(map.Layers().Item(1)->Visible);
    EXPECT_FALSE(legend.LayerChecked(1));
    legend.setLayerChecked(2, true);  // one past the last: ignored
    legend.setLayerChecked(-1, true);
    EXPECT_FALSE(legend.LayerChecked(2));
    EXPECT_FALSE(legend.LayerChecked(-1));
}

// Each change of the check state raises exactly one LegendChange and sets Visible on the layer in
// that row.
TEST_F(LegendTest, UserCheckBoxTogglesVisibleAndRaisesLegendChange) {
    QSignalSpy changes(&legend, &Legend::LegendChange);
    legend.tree()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);  // as a click on the box does
    EXPECT_FALSE(map.Layers().Item(0)->Visible);
    EXPECT_EQ(changes.count(), 1);
    legend.tree()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(map.Layers().Item(0)->Visible);
    EXPECT_EQ(changes.count(), 2);
}

// A single click on row 1 makes layer 1 active, and a double click reports index 1.
TEST_F(LegendTest, SelectionIsTheActiveLayerAndDoubleClickReportsItsIndex) {
    legend.resize(200, 200);
    legend.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&legend));
    QSignalSpy dbl(&legend, &Legend::LayerDblClick);
    QTreeWidget* tree = legend.tree();
    const QRect r = tree->visualItemRect(tree->topLevelItem(1));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center() + QPoint(30, 0));
    EXPECT_EQ(legend.ActiveLayerIndex(), 1);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center() + QPoint(30, 0));
    ASSERT_EQ(dbl.count(), 1);
    EXPECT_EQ(dbl[0][0].toInt(), 1);

    legend.setActiveLayerIndex(0);
    legend.LoadLegend();  // the active layer survives a reload while it exists
    EXPECT_EQ(legend.ActiveLayerIndex(), 0);
    // Once the layers are cleared, the kept index no longer exists, so the reload resets the
    // active layer to -1.
    map.Layers().Clear();
    legend.LoadLegend();
    EXPECT_EQ(legend.ActiveLayerIndex(), -1);
}

// One break at 1.5 makes two classes, below and at-or-above 1.5, labelled to two decimals. Ramping
// from red to blue makes the first swatch red; (12, 7) is the centre of its 24×14 pixmap.
TEST_F(LegendTest, RendererClassesShowUnderTheirLayer) {
    auto r = std::make_shared<ClassBreaksRenderer>();
    r->Field = "SHTHUA";
    r->setBreakCount(1);
    r->setBreak(0, 1.5);
    r->RampColors(moRed, moBlue);
    map.Layers().Item(1)->setRenderer(r);
    legend.LoadLegend();
    QTreeWidgetItem* thua = legend.tree()->topLevelItem(1);
    ASSERT_EQ(thua->childCount(), 2);
    EXPECT_EQ(thua->child(0)->text(0), QStringLiteral("Less than 1.50"));
    EXPECT_EQ(thua->child(1)->text(0), QStringLiteral(">= 1.50"));
    const QImage swatch = thua->child(0)->icon(0).pixmap(24, 14).toImage();
    EXPECT_EQ(swatch.pixelColor(12, 7), QColor(Qt::red));
    EXPECT_EQ(legend.tree()->topLevelItem(0)->childCount(), 0);  // single symbol: its swatch on the entry
    EXPECT_FALSE(legend.tree()->topLevelItem(0)->icon(0).isNull());
}

}  // namespace
}  // namespace land::map
