// The layer symbology dialog as the viewer opens it: from a legend double
// click and the Legend Editor menu, on g_ActiveLayer, in the viewer's
// variant, modal; a class-breaks renderer of more classes than its list
// offers loads all the same.

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

#include "common/map/draw/class_breaks_renderer.h"
#include "plotlens/tests/viewer_fixture.h"
#include "symbology/dialog_widgets.h"
#include "symbology/frm_layer_symbol.h"

namespace land::lens {
namespace {

using namespace test;
using symbology::FrmLayerSymbol;

// Viewer fixture with a hook for the modal symbology dialog. The `shown` flag is the only way the
// test body learns that the timer callback ran.
struct LayerSymbolFixture : ViewerFixture {
    // Runs `look` on the dialog once it shows modally, then closes it with
    // `close` (Cancel when empty); fails when no dialog shows.
    void whenShown(std::function<void(FrmLayerSymbol&)> look, std::function<void(FrmLayerSymbol&)> close = {}) {
        // Reset the flag so that a `true` left by an earlier opening in the same test cannot pass
        // the next check.
        shown = false;
        // A zero-delay single shot runs only when the event loop turns, which happens inside the
        // dialog's modal run. So whenShown must be called before the action that opens the dialog.
        // With `form` as the context object, Qt drops the callback if the form is destroyed first.
        QTimer::singleShot(0, form, [this, look, close] {
            auto* dialog = dynamic_cast<FrmLayerSymbol*>(QApplication::activeModalWidget());
            // ASSERT_NE here returns only from the lambda, so `shown` stays false and the test's
            // own check on it reports the miss too.
            ASSERT_NE(dialog, nullptr);
            shown = true;
            // `look` runs before the dialog closes, so any edits it makes are what the closing
            // click (OK or Cancel) acts on.
            look(*dialog);
            // The default `close` is an empty std::function, and it tests false here.
            if (close)
                close(*dialog);
            else
                dialog->cmdCancel_Click();
        });
    }
    // Set only by the callback in whenShown, after the dialog has been found.
    bool shown = false;
};

TEST_F(LayerSymbolFixture, ALegendDoubleClickOpensTheViewersDialogOnThatLayer) {
    // The only layer, so it is legend row 0.
    addLayer(parcels());
    whenShown([](FrmLayerSymbol& dialog) {
        EXPECT_TRUE(dialog.isModal());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Symbol properties for the THUA layer."));
        EXPECT_EQ(dialog.txtLayerName->text(), QStringLiteral("thua"));
        const char* captions[] = {"Mầu đơn", "Chỉ số", "Khoảng", "Vẽ nhãn", "Nhãn 2", "Độ cao"};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(dialog.sstLayerProp->TabCaption(i), QString::fromUtf8(captions[i])) << i;
        EXPECT_EQ(dialog.cmdLandUse, nullptr);
        EXPECT_EQ(dialog.sstLayerProp->Tab(), 0);          // no renderer: the single symbol
        EXPECT_FALSE(dialog.sstLayerProp->TabEnabled(5));  // "[SHAPEFILE]": no elevation
        // A new classification starts with five classes of the list "2" to "12".
        dialog.sstLayerProp->setTab(2);
        EXPECT_EQ(dialog.cboCB[1]->count(), 11);
        EXPECT_EQ(dialog.cboCB[1]->currentText(), QStringLiteral("5"));
        // The field list opens with FeatureID, ahead of the shapefile's own fields.
        EXPECT_EQ(dialog.cboCB[0]->itemText(0), QStringLiteral("FeatureID"));
        // Switching tabs alone does not enable Apply.
        EXPECT_FALSE(dialog.cmdApply->isEnabled());
    });
    // The double click runs the dialog modally, so this call returns only after the callback has
    // cancelled it.
    form->legMapDisp_LayerDblClick(0);
    EXPECT_TRUE(shown);
    // The double click also makes the clicked layer the active one.
    EXPECT_EQ(form->g_ActiveLayer, form->mapDisp->Layers().Item(0));
}

TEST_F(LayerSymbolFixture, ApplyFromTheLegendEditorReachesTheLayerLegendAndMap) {
    addLayer(parcels());
    writePoints(folder + "/nha.shp");
    addLayer(folder + "/nha.shp");
    // Row 1 is meant to be the parcel layer, with the later-added points above it. The SHTHUA
    // field and the checks on Item(1) rely on this order.
    form->legMapDisp->setActiveLayerIndex(1);
    const int draws = form->mapDisp->layerDrawCount();
    paint();
    whenShown(
        [](FrmLayerSymbol& dialog) {
            dialog.sstLayerProp->setTab(2);
            dialog.cboCB[0]->setCurrentText(QStringLiteral("SHTHUA"));
            // Three classes give two breaks (checked below), one fewer than the class count, as
            // the loop in the many-classes test builds them.
            dialog.cboCB[1]->setCurrentText(QStringLiteral("3"));
            // This click builds the classification from the chosen field and count; OK then
            // applies it together with the new name.
            dialog.cmdCB_Click();
            dialog.txtLayerName->setText(QStringLiteral("thua moi"));
        },
        [](FrmLayerSymbol& dialog) { dialog.cmdOK_Click(); });
    // The menu opens the dialog on g_ActiveLayer, which the legend selection above set.
    form->mnuLegendEditor_Click();
    ASSERT_TRUE(shown);
    const auto layer = form->mapDisp->Layers().Item(1);
    EXPECT_EQ(layer->Name, "thua moi");
    // dynamic_pointer_cast gives null for any other renderer type, so the ASSERT stops before
    // BreakCount is called on null.
    const auto renderer = std::dynamic_pointer_cast<map::ClassBreaksRenderer>(layer->Renderer());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->BreakCount(), 2);
    paint();
    EXPECT_GT(form->mapDisp->layerDrawCount(), draws);
}

TEST_F(LayerSymbolFixture, CancelInTheColourDialogThenOKKeepsTheMapsColours) {
    addLayer(parcels());
    // (1050, 2050) lies inside the first parcel square, 1000..1100 by 2000..2100.
    const QPoint inside = pixelOf(1050, 2050);
    const QColor before = paint().pixelColor(inside);
    // The parcel fill must not already be black, or a colour wrongly turned black would go
    // unnoticed.
    ASSERT_NE(before, QColor(Qt::black));
    whenShown(
        [this](FrmLayerSymbol& dialog) {
            // The scripted colour dialog answers Cancel.
            script.answerColor(std::nullopt);
            dialog.picSSP_Click(0);  // the dialog held black
        },
        [](FrmLayerSymbol& dialog) { dialog.cmdOK_Click(); });
    form->legMapDisp_LayerDblClick(0);
    ASSERT_TRUE(shown);
    // OK after a cancelled pick must leave the layer's fill as it was.
    EXPECT_EQ(paint().pixelColor(inside), before);
}

TEST_F(LayerSymbolFixture, TheLegendFrameKeepsTheViewersCaption) {
    addLayer(parcels());
    whenShown([](FrmLayerSymbol& dialog) {
        const QString caption = QStringLiteral("Chú giải");
        EXPECT_EQ(dialog.fraUVouter->title(), caption);
        dialog.sstLayerProp->setTab(1);
        EXPECT_EQ(dialog.fraUVouter->title(), caption);
        // A field the layer lacks: the unique-values click must leave the caption untouched.
        dialog.cboUV->setEditText(QStringLiteral("NOSUCH"));
        dialog.cmdUV_Click();
        EXPECT_EQ(dialog.fraUVouter->title(), caption);
        dialog.cboUV->setCurrentIndex(dialog.cboUV->findText(QStringLiteral("SOTHUA")));
        dialog.cmdUV_Click();
        // A real field: the caption becomes the upper-cased layer name and the field.
        EXPECT_EQ(dialog.fraUVouter->title(), QStringLiteral("THUA - SOTHUA"));
    });
    form->legMapDisp_LayerDblClick(0);
    EXPECT_TRUE(shown);
}

TEST_F(LayerSymbolFixture, ARendererOfThirteenClassesOrMoreLoadsIntoTheViewersDialog) {
    addLayer(parcels());
    // 5 and 12 fall inside the list "2" to "12"; 13 and 20 fall beyond it.
    for (const int classes : {5, 12, 13, 20}) {
        SCOPED_TRACE(classes);
        auto renderer = std::make_shared<map::ClassBreaksRenderer>();
        renderer->Field = "SHTHUA";
        // N classes need N - 1 breaks; for example, 13 classes take 12 breaks.
        renderer->setBreakCount(classes - 1);
        // Ascending breaks 1, 1.2, 1.4, and so on.
        for (int i = 0; i < classes - 1; ++i) renderer->setBreak(i, 1 + i * 0.2);
        renderer->RampColors(map::moWhite, map::moRed);
        // The renderer is set before opening, so the dialog must pick the class-breaks tab from
        // it.
        form->mapDisp->Layers().Item(0)->setRenderer(renderer);
        whenShown([classes](FrmLayerSymbol& dialog) {
            EXPECT_EQ(dialog.sstLayerProp->Tab(), 2);
            // For 13 and 20, the combo shows a count that is not among its 11 items.
            EXPECT_EQ(dialog.cboCB[1]->currentText(), QString::number(classes));
            EXPECT_EQ(dialog.cboCB[0]->currentText(), QStringLiteral("SHTHUA"));
        });
        form->legMapDisp_LayerDblClick(0);
        EXPECT_TRUE(shown);
    }
}

TEST_F(LayerSymbolFixture, ElevationTabFollowsTheTagOfTheLayer) {
    // A single 2.5D point with a Z field.
    writeShapefile(folder + "/cao.shp", wkbPoint25D, {{"Z", OFTReal}}, {{"POINT Z (1 2 3)", {3.0}}});
    addLayer(folder + "/cao.shp");  // "[SHAPEFILZ]"
    whenShown([](FrmLayerSymbol& dialog) { EXPECT_TRUE(dialog.sstLayerProp->TabEnabled(5)); });
    form->legMapDisp_LayerDblClick(0);
    ASSERT_TRUE(shown);
    // The same file dropped carries no tag: no elevation tab.
    form->mapDisp_DragDropFiles({QString::fromStdString(folder + "/cao.shp")}, 0, 0);
    ASSERT_EQ(form->mapDisp->Layers().Count(), 2);
    // The dropped layer is found by its empty Tag rather than by an assumed legend position.
    const int dropped = form->mapDisp->Layers().Item(0)->Tag.empty() ? 0 : 1;
    whenShown([](FrmLayerSymbol& dialog) { EXPECT_FALSE(dialog.sstLayerProp->TabEnabled(5)); });
    form->legMapDisp_LayerDblClick(dropped);
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace land::lens
