// The dialog's shell: the start tab, the tab change with its disabled tab,
// Apply, OK and Cancel, and the viewer's variant.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include "common/map/draw/class_breaks_renderer.h"
#include "common/map/draw/label_placer.h"
#include "common/map/draw/label_renderer.h"
#include "common/map/draw/value_map_renderer.h"
#include "common/map/draw/z_renderer.h"
#include "common/ui/tcvn_text.h"
#include "symbology/dialog_widgets.h"
#include "symbology/tests/dialog_fixture.h"

namespace land::symbology::test {
namespace {

// An empty subclass, so these tests are grouped under their own name while sharing the fixture's
// layer, form, open() and the legend-load and refresh counters.
struct Shell : DialogFixture {};

// A renderer of a kind that no panel handles.
class OtherRenderer : public map::Renderer {
public:
    // A type name the dialog does not recognise sends it to the single-symbol tab, as the "other"
    // case expects.
    std::string_view TypeName() const override { return "OtherRenderer"; }
};

TEST_F(Shell, StartTabFollowsTheLayersDrawing) {
    squares({"a", "b"}, {1, 2});
    // The mask colour is set so the advanced-labels case can show it was read from the placer.
    // Every other case expects the white default 0xFFFFFF.
    auto placer = std::make_shared<map::LabelPlacer>();
    placer->MaskColor = 0x123456;
    const struct {
        const char* what;
        std::shared_ptr<map::Renderer> renderer;
        int tab;
    } cases[] = {
        {"none", nullptr, kTabSingle},
        {"value map", std::make_shared<map::ValueMapRenderer>(), kTabUniqueValues},
        {"class breaks", std::make_shared<map::ClassBreaksRenderer>(), kTabClasses},
        {"labels", std::make_shared<map::LabelRenderer>(), kTabStdLabels},
        {"placer", placer, kTabAdvLabels},
        {"elevation", std::make_shared<map::ZRenderer>(), kTabElevation},
        {"other", std::make_shared<OtherRenderer>(), kTabSingle},
    };
    // Each case reopens the dialog on the same layer. The checks after the loop therefore see,
    // through form, the dialog opened for the last case, the unknown renderer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        layer->setRenderer(c.renderer);
        FrmLayerSymbol& f = open();
        EXPECT_EQ(f.sstLayerProp->Tab(), c.tab);
        EXPECT_EQ(f.lblPanelDesc->text(), f.PanelDescriptions[static_cast<size_t>(c.tab)]);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Symbol properties for the THUA layer."));
        EXPECT_EQ(f.txtLayerName->text(), QStringLiteral("thua"));
        EXPECT_EQ(f.NolMaskColor, c.tab == kTabAdvLabels ? 0x123456 : 0xFFFFFF);
    }
    // Another kind of renderer: the single-symbol panel was reset, then filled from the symbol.
    EXPECT_TRUE(form->cmdApply->isEnabled());
    EXPECT_TRUE(form->cmdOK->isEnabled());
    EXPECT_EQ(form->cboSSP[0]->currentText(), QStringLiteral("Solid fill"));
}

// The cases show that the Z marker is matched case-sensitively and anywhere in the tag, and that
// an empty tag disables the tab.
TEST_F(Shell, ElevationTabNeedsAZMarkerInTheTag) {
    squares({"a"});
    const struct {
        const char* tag;
        bool enabled;
    } cases[] = {
        {"[SHAPEFILE]/data|thua.shp", false},
        {"[SHAPEFILZ]/data|thua.shp", true},
        {"x[SDEZ]y", true},
        {"[shapefilz]/data|thua.shp", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        layer->Tag = c.tag;
        EXPECT_EQ(open().sstLayerProp->TabEnabled(kTabElevation), c.enabled);
    }
}

// A ZRenderer opens the dialog on the elevation tab even though the tag has no Z marker and the
// tab is disabled. The bar itself also shows that tab as selected.
TEST_F(Shell, DisabledElevationTabStaysSelectedAndRefusesTheUser) {
    squares({"a"});
    layer->setRenderer(std::make_shared<map::ZRenderer>());
    FrmLayerSymbol& f = open();
    EXPECT_EQ(f.sstLayerProp->Tab(), kTabElevation);
    EXPECT_FALSE(f.sstLayerProp->TabEnabled(kTabElevation));
    EXPECT_EQ(f.sstLayerProp->bar()->currentIndex(), kTabElevation);

    // Setting the bar's index takes the same path as a click, so the description label follows the
    // change.
    f.sstLayerProp->bar()->setCurrentIndex(kTabClasses);  // as a click on the tab
    EXPECT_EQ(f.sstLayerProp->Tab(), kTabClasses);
    EXPECT_EQ(f.lblPanelDesc->text(), f.PanelDescriptions[kTabClasses]);
    // A move onto the disabled tab is undone: both the dialog's tab and the bar's index stay on
    // the classes tab.
    f.sstLayerProp->bar()->setCurrentIndex(kTabElevation);  // refused
    EXPECT_EQ(f.sstLayerProp->Tab(), kTabClasses);
    EXPECT_EQ(f.sstLayerProp->bar()->currentIndex(), kTabClasses);
}

// Returning to the tab of the kind the layer's renderer already has does not reload its panel. The
// typed field text survives, and Apply and OK stay as the classes panel left them.
TEST_F(Shell, LeavingClassesForAValueMapLeavesThePanelAlone) {
    squares({"a", "b"}, {1, 2});
    auto renderer = std::make_shared<map::ValueMapRenderer>();
    renderer->Field = "V";
    renderer->setValueCount(2);
    renderer->setValue(0, "a");
    renderer->setValue(1, "b");
    layer->setRenderer(renderer);
    FrmLayerSymbol& f = open();
    f.cboUV->setEditText(QStringLiteral("typed"));
    f.sstLayerProp->setTab(kTabClasses);  // InitCBRenderer disables Apply and OK
    EXPECT_FALSE(f.cmdApply->isEnabled());
    f.sstLayerProp->setTab(kTabUniqueValues);
    EXPECT_EQ(f.cboUV->currentText(), QStringLiteral("typed"));
    EXPECT_FALSE(f.cmdApply->isEnabled());
    EXPECT_FALSE(f.cmdOK->isEnabled());
    EXPECT_EQ(f.lblPanelDesc->text(), f.PanelDescriptions[kTabUniqueValues]);
}

// One dialog is used for Apply and then OK. Each reloads the legend once, and an empty layer name
// is stored as it is.
TEST_F(Shell, ApplyRenamesReloadsAndRedrawsAndCancelKeepsIt) {
    squares({"a"});
    FrmLayerSymbol& f = open();
    f.txtLayerName->setText(QString());
    f.picSSP[0]->setColor(0x0000FF);
    f.cmdApply_Click();
    EXPECT_EQ(layer->Name, "");
    EXPECT_EQ(layer->Symbol()->Color, 0x0000FF);
    EXPECT_EQ(legendLoads, 1);
    EXPECT_EQ(refreshes, 1);
    f.txtLayerName->setText(QStringLiteral("Thửa đất"));
    f.cmdOK_Click();
    EXPECT_EQ(layer->Name, "Thửa đất");  // shown and held as typed, as a file name is
    EXPECT_EQ(legendLoads, 2);
    // Cancel neither reloads the legend nor undoes what Apply and OK already wrote to the layer.
    open().cmdCancel_Click();
    EXPECT_EQ(legendLoads, 2);
    EXPECT_EQ(layer->Symbol()->Color, 0x0000FF);
}

// With no layer, OK is off, and neither Apply nor a tab change loads the legend.
TEST_F(Shell, NoLayerOpensAnEmptyDialogThatAppliesNothing) {
    FrmLayerSymbol& f = open();
    EXPECT_FALSE(f.cmdOK->isEnabled());
    f.cmdApply_Click();
    f.sstLayerProp->setTab(kTabClasses);
    EXPECT_EQ(legendLoads, 0);
}

// The viewer variant has no land-use button, a shifted unique-values frame, and a class-count list
// of eleven entries starting at 2 with 5 as its default. Five classes give four breaks.
TEST_F(Shell, ViewerVariantHasItsOwnCaptionsListsAndFiveClasses) {
    squares({"a", "b"}, {1, 2});
    FrmLayerSymbol& f = open(LayerSymbolVariant::plotlens());
    EXPECT_EQ(f.sstLayerProp->TabCaption(2), QStringLiteral("Khoảng"));
    EXPECT_EQ(f.cmdLandUse, nullptr);
    EXPECT_EQ(f.cmdUV->text(), QStringLiteral("Đặt lại chú giải"));
    EXPECT_EQ(twipsOf(f.fraUVinner).left(), 30);
    f.sstLayerProp->setTab(kTabUniqueValues);
    EXPECT_EQ(f.fraUVouter->title(), QStringLiteral("Chú giải"));
    ASSERT_EQ(f.cboCB[1]->count(), 11);
    EXPECT_EQ(f.cboCB[1]->itemText(0), QStringLiteral("2"));
    f.sstLayerProp->setTab(kTabClasses);
    EXPECT_EQ(f.cboCB[1]->currentText(), QStringLiteral("5"));
    EXPECT_EQ(f.cboCB[0]->itemText(0), QStringLiteral("FeatureID"));
    EXPECT_EQ(f.cboCB[0]->itemText(1), QStringLiteral("N"));
    f.cmdCB_Click();
    ASSERT_TRUE(f.cbRenderer);
    EXPECT_EQ(f.cbRenderer->BreakCount(), 4);
    f.cmdOK_Click();
    // Reopened on its renderer: "5" chosen by its text in the viewer's list.
    FrmLayerSymbol& again = open(LayerSymbolVariant::plotlens());
    // Index 3 in a list that starts at "2" is "5": 2, 3, 4, 5.
    EXPECT_EQ(again.sstLayerProp->Tab(), kTabClasses);
    EXPECT_EQ(again.cboCB[1]->currentIndex(), 3);

    // Landdesk's own dialog leaves the class count as it is.
    FrmLayerSymbol& desk = open();
    // Leaving the classes tab and entering it again keeps the count "5", read from the renderer
    // that the viewer's dialog wrote.
    desk.sstLayerProp->setTab(kTabSingle);
    desk.sstLayerProp->setTab(kTabClasses);
    EXPECT_EQ(desk.cboCB[1]->currentText(), QStringLiteral("5"));
    layer->setRenderer(nullptr);
    // With no renderer, the default dialog leaves its count box empty, unlike the viewer's default
    // of 5.
    FrmLayerSymbol& fresh = open();
    fresh.sstLayerProp->setTab(kTabClasses);
    EXPECT_EQ(fresh.cboCB[1]->currentText(), QString());
    EXPECT_NE(fresh.cmdLandUse, nullptr);
}

}  // namespace
}  // namespace land::symbology::test
