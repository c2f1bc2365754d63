// The class-breaks, standard-labels, non-overlapping-labels and elevation panels.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "common/map/draw/class_breaks_renderer.h"
#include "common/map/draw/label_placer.h"
#include "common/map/draw/label_renderer.h"
#include "common/map/draw/z_renderer.h"
#include "symbology/dialog_widgets.h"
#include "symbology/tests/dialog_fixture.h"

namespace land::symbology::test {
namespace {

// Collects the label texts in row order, so a whole preview compares against one list.
QStringList rowTexts(const std::vector<QLabel*>& labels) {
    QStringList texts;
    for (const QLabel* label : labels) texts << label->text();
    return texts;
}

// Sets up a class-breaks build: a squares layer with the given N values, the dialog opened on that
// tab, field N chosen and the count typed; each test does its own click.
struct ClassBreaks : DialogFixture {
    FrmLayerSymbol& classes(const std::vector<double>& numbers, const QString& count) {
        squares({}, numbers);
        FrmLayerSymbol& f = open();
        f.sstLayerProp->setTab(kTabClasses);
        f.cboCB[0]->setCurrentIndex(1);  // N
        // Typed as edit text rather than picked, so counts outside the list and non-numbers reach
        // the build.
        f.cboCB[1]->setEditText(count);
        return f;
    }
};

TEST_F(ClassBreaks, PreviewRowsReadTheLimits) {
    const struct {
        double min, max;
        const char* count;
        QStringList rows;
    } cases[] = {
        {0, 100, "5", {"Less than 20.00", "20.00 - 40.00", "40.00 - 60.00", "60.00 - 80.00", ">= 80.00"}},
        {1, 2, "2", {"Less than 1.50", ">= 1.50"}},
        {7, 7, "3", {"Less than 7.00", "7.00 - 7.00", ">= 7.00"}},
        {0, 100, "3", {"Less than 33.33", "33.33 - 66.67", ">= 66.67"}},
        {-25, 0, "2", {"Less than -12.50", ">= -12.50"}},
        {0, 10, "1", {"All values"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        // Values go in as max then min, so the limits must come from the field's range, not from
        // row order.
        FrmLayerSymbol& f = classes({c.max, c.min}, QString::fromLatin1(c.count));
        f.cmdCB_Click();
        EXPECT_EQ(rowTexts(f.lblCBlegend), c.rows);
        // The caption joins the upper-cased layer name and the field.
        EXPECT_EQ(f.fraCB->title(), QStringLiteral("THUA - N"));
        // Row tops step 180 twips from 240: five rows put the last at 240 + 4 * 180 = 960.
        EXPECT_EQ(twipsOf(f.picCBlegend.back()).top(), 240 + 180 * (c.rows.size() - 1));
        EXPECT_EQ(f.picCBlegend.front()->color(), 0xC0C0FF);
        // The ramp runs from 0xC0C0FF on the first row to 0x000080 on the last; a single class
        // shows only the start colour.
        EXPECT_EQ(f.picCBlegend.back()->color(), c.rows.size() > 1 ? 0x000080 : 0xC0C0FF);
        EXPECT_TRUE(f.cmdApply->isEnabled());
    }
}

TEST_F(ClassBreaks, ResetWithoutAUsableCountOrFieldEmptiesThePreviewAndSaysWhy) {
    const struct {
        const char* field;
        const char* count;
        const char* why;
    } cases[] = {
        {"N", "", "Choose the number of classes."},
        {"N", "0", "The number of classes must be a whole number of at least 1."},
        {"N", "-1", "The number of classes must be a whole number of at least 1."},
        {"N", "many", "The number of classes must be a whole number of at least 1."},
        {"NOSUCH", "5", "The layer has no field NOSUCH."},
        {"V", "5", "The field V is not numeric."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "/" + c.count);
        // A good three-class build comes first, so each case shows what a failing build clears
        // away.
        FrmLayerSymbol& f = classes({1, 2, 3}, QStringLiteral("3"));
        f.cmdCB_Click();
        ASSERT_EQ(f.picCBlegend.size(), 3u);
        EXPECT_TRUE(f.cbMessage->isHidden());
        // V is a text field in the squares layer, and NOSUCH is no field at all.
        f.cboCB[0]->setEditText(QString::fromLatin1(c.field));
        f.cboCB[1]->setEditText(QString::fromLatin1(c.count));
        f.cmdCB_Click();
        EXPECT_EQ(f.cbRenderer, nullptr);
        EXPECT_FALSE(f.cmdApply->isEnabled());
        EXPECT_FALSE(f.cmdOK->isEnabled());
        // One hidden row is left behind rather than none.
        EXPECT_EQ(f.picCBlegend.size(), 1u);
        EXPECT_TRUE(f.picCBlegend[0]->isHidden());
        EXPECT_TRUE(f.lblCBlegend[0]->isHidden());
        EXPECT_FALSE(f.cbMessage->isHidden());
        EXPECT_EQ(f.cbMessage->text(), QString::fromLatin1(c.why));
        EXPECT_EQ(f.fraCB->title(), QString());
        // A build that works again shows its rows, and the line goes.
        f.cboCB[0]->setEditText(QStringLiteral("N"));
        f.cboCB[1]->setEditText(QStringLiteral("2"));
        f.cmdCB_Click();
        EXPECT_EQ(f.picCBlegend.size(), 2u);
        EXPECT_TRUE(f.cbMessage->isHidden());
        EXPECT_TRUE(f.cmdOK->isEnabled());
    }
}

TEST_F(ClassBreaks, ALayerWithoutValuesGetsNoLimits) {
    const struct {
        const char* what;
        std::vector<testing::FixtureRow> rows;
    } cases[] = {
        {"no features", {}},
        {"blank numbers", {{testing::squareWkt(0, 0, 10, 10), {std::string("a")}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The second case's row fills only V, so N holds no value; either way the build has no
        // range to divide.
        makeLayer("thua", wkbPolygon, {{"V", OFTString, 20}, {"N", OFTReal, 12, 3}}, c.rows);
        FrmLayerSymbol& f = open();
        f.sstLayerProp->setTab(kTabClasses);
        f.cboCB[0]->setCurrentIndex(1);  // N
        f.cboCB[1]->setEditText(QStringLiteral("5"));
        f.cmdCB_Click();
        EXPECT_TRUE(f.lblCBlegend[0]->isHidden());
        EXPECT_EQ(f.lblCBlegend.size(), 1u);
        EXPECT_EQ(f.cbMessage->text(), QStringLiteral("The layer has no values in field N."));
        EXPECT_FALSE(f.cmdApply->isEnabled());
    }
}

TEST_F(ClassBreaks, TypedCountsAreCappedAndAnEmptyFieldTakesFeatureID) {
    // Both counts are parsed and capped to 180 classes, that is 179 limits and 180 rows, and the
    // box then shows the capped count.
    for (const char* typed : {"500", "100000"}) {
        SCOPED_TRACE(typed);
        FrmLayerSymbol& f = classes({0, 10}, QString::fromLatin1(typed));
        f.cmdCB_Click();
        EXPECT_EQ(f.cbRenderer->BreakCount(), 179);
        EXPECT_EQ(f.picCBlegend.size(), 180u);
        EXPECT_EQ(f.cboCB[1]->currentText(), QStringLiteral("180"));  // the count built
    }
    // This is the dialog from the last loop pass, still on its 180-class build.
    FrmLayerSymbol& f = *form;
    // A field box of blanks falls back to FeatureID, which is not among the listed fields.
    f.cboCB[0]->setEditText(QStringLiteral("  "));
    f.cboCB[1]->setEditText(QStringLiteral("8"));
    f.cmdCB_Click();
    f.cboCB[1]->setEditText(QStringLiteral("3"));
    f.cmdCB_Click();
    EXPECT_EQ(f.cbRenderer->Field, "FeatureID");
    EXPECT_EQ(f.fraCB->title(), QStringLiteral("THUA - FeatureID"));
    EXPECT_EQ(f.picCBlegend.size(), 3u);
    EXPECT_EQ(f.fraCB->findChildren<QLabel*>().size(), 3 + 1);  // three rows and the message: no stray rows of the 8
}

TEST_F(ClassBreaks, EveryClassScrollsIntoTheFrame) {
    // n classes over 0..n give whole-number limits 1 to n - 1, so with 180 classes the last row
    // reads >= 179.00.
    for (const int n : {1, 13, 14, 180}) {
        SCOPED_TRACE(n);
        FrmLayerSymbol& f = classes({0, static_cast<double>(n)}, QString::number(n));
        f.cmdCB_Click();
        ASSERT_EQ(static_cast<int>(f.lblCBlegend.size()), n);
        expectRowsScrollWithinTheFrame(f, classBreaksPreview(f));
    }
    FrmLayerSymbol& f = *form;
    // After the loop the dialog holds the 180-class build, whose rows cannot all show at once.
    EXPECT_TRUE(f.vsbCB->isEnabled());
    // The last class is wholly in view at the bar's end, not before.
    const auto whole = [](const QWidget* w) { return w->visibleRegion().boundingRect() == w->rect(); };
    // whole() is true only when no part of the widget is clipped by the view.
    f.vsbCB->setValue(0);
    EXPECT_TRUE(whole(f.lblCBlegend.front()));
    EXPECT_FALSE(whole(f.lblCBlegend.back()));
    f.vsbCB->setValue(f.vsbCB->maximum());
    EXPECT_TRUE(whole(f.lblCBlegend.back()));
    EXPECT_TRUE(whole(f.picCBlegend.back()));
    EXPECT_EQ(f.lblCBlegend.back()->text(), QStringLiteral(">= 179.00"));
    // A build of fewer classes starts again at the first row, with nothing to scroll.
    f.cboCB[1]->setEditText(QStringLiteral("5"));
    f.cmdCB_Click();
    EXPECT_EQ(f.vsbCB->value(), 0);
    EXPECT_FALSE(f.vsbCB->isEnabled());
    EXPECT_TRUE(whole(f.lblCBlegend.front()));
    // A build that made nothing leaves nothing to scroll.
    f.cboCB[1]->setEditText(QStringLiteral("180"));
    f.cmdCB_Click();
    f.cboCB[1]->setEditText(QString());
    f.cmdCB_Click();
    EXPECT_FALSE(f.vsbCB->isEnabled());
}

TEST_F(ClassBreaks, ApplyAndReopenRoundTrip) {
    // Values 0, 50 and 100 over five classes give limits 20, 40, 60 and 80.
    FrmLayerSymbol& f = classes({0, 50, 100}, QStringLiteral("5"));
    f.cmdCB_Click();
    const QStringList built = rowTexts(f.lblCBlegend);
    // With the outline box cleared, each symbol gets no outline and its outline colour follows its
    // fill.
    f.chkCB->setChecked(false);
    f.cmdOK_Click();
    auto renderer = std::dynamic_pointer_cast<map::ClassBreaksRenderer>(layer->Renderer());
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->SymbolType, map::moFillSymbol);
    // The bound is inclusive: a renderer of n limits is read here as holding n + 1 symbols.
    for (int i = 0; i <= renderer->BreakCount(); ++i) {
        EXPECT_FALSE(renderer->Symbol(i).Outline);
        EXPECT_EQ(renderer->Symbol(i).OutlineColor, renderer->Symbol(i).Color);
    }
    FrmLayerSymbol& again = open();
    // Reopening lands on the tab that matches the layer's class-breaks renderer and rebuilds the
    // preview from it.
    EXPECT_EQ(again.sstLayerProp->Tab(), kTabClasses);
    EXPECT_EQ(rowTexts(again.lblCBlegend), built);
    EXPECT_EQ(again.cboCB[0]->currentText(), QStringLiteral("N"));
    EXPECT_EQ(again.cboCB[0]->count(), 1);  // numeric fields only, no FeatureID
    EXPECT_EQ(again.cboCB[1]->currentText(), QStringLiteral("5"));
    // The reloaded count is matched to its entry in the list, not merely shown as text.
    EXPECT_EQ(again.cboCB[1]->currentIndex(), 4);
    EXPECT_FALSE(again.chkCB->isChecked());
    EXPECT_EQ(again.picCBramp[0]->color(), 0xC0C0FF);
    again.cmdCB_Click();  // rebuilds 5 classes
    // Five classes are four limits.
    EXPECT_EQ(again.cbRenderer->BreakCount(), 4);
}

TEST_F(ClassBreaks, ARendererOfFifteenClassesLoadsByItsText) {
    squares({}, {0, 15});
    auto renderer = std::make_shared<map::ClassBreaksRenderer>();
    renderer->Field = "N";
    // Fourteen limits make fifteen classes, a count with no entry in the list, so it loads as text
    // with index -1.
    renderer->setBreakCount(14);
    // Limits 1 to 14 lie inside the layer's 0..15 range.
    for (int i = 0; i < 14; ++i) renderer->setBreak(i, i + 1);
    layer->setRenderer(renderer);
    FrmLayerSymbol& f = open();
    EXPECT_EQ(f.cboCB[1]->currentIndex(), -1);
    EXPECT_EQ(f.cboCB[1]->currentText(), QStringLiteral("15"));
    EXPECT_EQ(f.picCBlegend.size(), 15u);
    // Rebuilding from the text alone keeps the fifteen classes.
    f.cmdCB_Click();
    EXPECT_EQ(f.cbRenderer->BreakCount(), 14);
}

TEST_F(ClassBreaks, RampColourPickerTakesTheChosenColourAndCancelChangesNothing) {
    FrmLayerSymbol& f = classes({0, 1}, QStringLiteral("2"));
    // Each scripted answer serves the next colour dialog, and nullopt answers as Cancel.
    script.answerColor(0x00FF00);
    f.picCBramp_Click(0);
    script.answerColor(std::nullopt);
    f.picCBramp_Click(1);
    EXPECT_EQ(f.picCBramp[0]->color(), 0x00FF00);
    // The second ramp box keeps its default end colour.
    EXPECT_EQ(f.picCBramp[1]->color(), 0x000080);
    f.cmdCB_Click();
    // With two classes, the legend takes exactly the two ramp ends.
    EXPECT_EQ(f.picCBlegend[0]->color(), 0x00FF00);
    EXPECT_EQ(f.picCBlegend[1]->color(), 0x000080);
}

struct Labels : DialogFixture {
    // The height of the applied placer's labels; -1 without a placer.
    double placedHeight() const {
        auto p = drawnWith<map::LabelPlacer>();
        return p ? p->DefaultSymbol.Height : -1;
    }
    // One square 2000 map units wide and 10 high; the advanced-label tests take the slider's scale
    // from that width.
    std::shared_ptr<map::MapLayer> table() {
        // Numeric fields after the text ones.
        return makeLayer("thua", wkbPolygon,
                         {{"TEN", OFTString, 10}, {"MA", OFTString, 5}, {"DX", OFTReal, 10, 2}, {"DY", OFTInteger, 6}},
                         {{testing::squareWkt(0, 0, 2000, 10), {std::string("a"), std::string("b"), 1.0, 2}}});
    }
};

TEST_F(Labels, NewStandardLabelsApplyTheirDefaults) {
    table();
    FrmLayerSymbol& f = open();
    f.sstLayerProp->setTab(kTabStdLabels);
    // The label field lists all four fields; the X offset box lists only the two numeric ones and
    // starts blank.
    EXPECT_EQ(f.cboSL[0]->count(), 4);
    EXPECT_EQ(f.cboSL[3]->count(), 2);
    EXPECT_EQ(f.cboSL[3]->currentText(), QString());
    // Applying without touching anything gives the first field and the defaults checked below.
    f.cmdApply_Click();
    auto r = std::dynamic_pointer_cast<map::LabelRenderer>(layer->Renderer());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Field, "TEN");
    EXPECT_EQ(r->Symbol(0).HorizontalAlignment, map::moAlignCenter);
    EXPECT_EQ(r->Symbol(0).VerticalAlignment, map::moAlignVCenter);
    EXPECT_EQ(r->Symbol(0).Font.Name, "MS Sans Serif");
    EXPECT_EQ(r->Symbol(0).Font.Size, 10);
    EXPECT_EQ(r->Symbol(0).Color, 0);
    EXPECT_EQ(r->Symbol(0).Rotation, 0);
    EXPECT_EQ(r->XOffsetField, "");
    EXPECT_TRUE(r->DrawBackground);
    EXPECT_TRUE(r->SplinedText);
    EXPECT_FALSE(r->AllowDuplicates);
    EXPECT_FALSE(r->Flip);
}

TEST_F(Labels, StandardLabelsRoundTrip) {
    table();
    FrmLayerSymbol& f = open();
    f.sstLayerProp->setTab(kTabStdLabels);
    // The bar shows 90, which is stored as 360 - 90 = 270 degrees.
    f.hsbSL->setValue(90);
    f.cboSL[1]->setCurrentIndex(2);
    f.cboSL[2]->setCurrentIndex(2);
    f.cboSL[3]->setCurrentIndex(0);
    f.cboSL[4]->setCurrentIndex(1);
    f.chkSL[3]->setChecked(true);
    // The scripted font dialog returns DejaVu Serif, bold, in colour 0x0000FF, as the asserts
    // below confirm.
    script.answerFont(ui::FontChoice{QStringLiteral("DejaVu Serif"), 12, true, false, false, false, 0x0000FF});
    f.cmdSL_Click();
    EXPECT_EQ(f.txtSL->text(), QStringLiteral("DejaVu Serif"));
    f.cmdApply_Click();
    auto r = std::dynamic_pointer_cast<map::LabelRenderer>(layer->Renderer());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Symbol(0).Rotation, 270);
    EXPECT_EQ(r->Symbol(0).HorizontalAlignment, map::moAlignRight);
    EXPECT_EQ(r->Symbol(0).VerticalAlignment, map::moAlignBottom);
    EXPECT_EQ(r->Symbol(0).Font.Name, "DejaVu Serif");
    EXPECT_TRUE(r->Symbol(0).Font.Bold);
    EXPECT_EQ(r->Symbol(0).Color, 0x0000FF);
    EXPECT_EQ(r->XOffsetField, "DX");
    EXPECT_EQ(r->YOffsetField, "DY");

    FrmLayerSymbol& again = open();
    EXPECT_EQ(again.hsbSL->value(), 90);
    EXPECT_EQ(again.lblSL[7]->text(), QStringLiteral("90"));
    EXPECT_EQ(again.cboSL[1]->currentText(), QStringLiteral("Right"));
    EXPECT_EQ(again.cboSL[2]->currentText(), QStringLiteral("Bottom"));
    EXPECT_EQ(again.cboSL[3]->currentIndex(), 0);
    EXPECT_EQ(again.cboSL[4]->currentText(), QStringLiteral("DY"));
    EXPECT_TRUE(again.chkSL[3]->isChecked());
    EXPECT_EQ(again.cdlgLayerProp.FontName, QStringLiteral("DejaVu Serif"));
    again.sstLayerProp->setTab(kTabSingle);
    again.sstLayerProp->setTab(kTabStdLabels);
    EXPECT_EQ(again.cboSL[0]->count(), 4);  // each field once
    again.cmdApply_Click();
    auto second = drawnWith<map::LabelRenderer>();
    ASSERT_TRUE(second);
    // Every apply makes a new renderer, yet the symbol read back equals the first.
    EXPECT_NE(second, r);
    EXPECT_EQ(second->Symbol(0), r->Symbol(0));

    // A fractional rotation comes back exactly; a lower-case word sets no alignment.
    second->Symbol(0).Rotation = 45.25;
    // 314.75 is 360 - 45.25; the bar rounds it to 315 but, left untouched, does not alter the
    // stored angle.
    FrmLayerSymbol& third = open();
    EXPECT_EQ(third.hsbSL->value(), 315);
    EXPECT_EQ(third.lblSL[7]->text(), QStringLiteral("314.75"));
    third.cboSL[1]->setEditText(QStringLiteral("left"));
    third.cmdApply_Click();
    auto fourth = drawnWith<map::LabelRenderer>();
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->Symbol(0).Rotation, 45.25);
    EXPECT_EQ(fourth->Symbol(0).HorizontalAlignment, map::TextSymbol{}.HorizontalAlignment);
}

TEST_F(Labels, TypedNamesThatAreNoFieldsGiveNoLabels) {
    table();
    FrmLayerSymbol& f = open();
    f.sstLayerProp->setTab(kTabStdLabels);
    // A name with quotes and an OR clause selects no field, so no feature is labelled.
    f.cboSL[0]->setEditText(QStringLiteral("NOSUCH' OR '1'='1"));
    f.cboSL[3]->setEditText(QStringLiteral("NOX"));
    f.cmdApply_Click();
    auto r = drawnWith<map::LabelRenderer>();
    ASSERT_TRUE(r);
    const auto features = layer->features();
    ASSERT_TRUE(features);
    EXPECT_TRUE(r->labels(*features, features->extent()).empty());
    f.cboSL[0]->setCurrentIndex(0);  // a real text field; the unknown offset field shifts nothing
    f.cmdApply_Click();
    r = drawnWith<map::LabelRenderer>();
    ASSERT_TRUE(r);
    // The unknown offset field is still stored as typed.
    EXPECT_EQ(r->XOffsetField, "NOX");
    EXPECT_EQ(r->labels(*features, features->extent()).size(), 1u);
}

TEST_F(Labels, AdvancedLabelHeightFollowsTheLayerWidth) {
    table();  // 2000 map units wide
    FrmLayerSymbol& f = open();
    f.sstLayerProp->setTab(kTabAdvLabels);
    EXPECT_FALSE(f.fraNOL[0]->isEnabled());  // polygons: no placement choice
    f.cmdApply_Click();
    auto p = std::dynamic_pointer_cast<map::LabelPlacer>(layer->Renderer());
    ASSERT_TRUE(p);
    // Width 2000 makes a slider step 0.2 units, so the default slider 500 gives (1001 - 500) * 0.2
    // = 100.2.
    EXPECT_DOUBLE_EQ(p->DefaultSymbol.Height, 100.2);
    EXPECT_TRUE(p->PlaceOn);
    EXPECT_FALSE(p->PlaceAbove);
    EXPECT_FALSE(p->MaskLabels);
    FrmLayerSymbol& again = open();
    // Reading 100.2 back gives 1001 - 501 = 500, so the slider round-trips.
    EXPECT_EQ(again.hsbNOL->value(), 500);
    again.cmdApply_Click();
    EXPECT_DOUBLE_EQ(placedHeight(), 100.2);

    // Slider 1 gives 1000 * 0.2 = 200, and slider 1000 gives 1 * 0.2 = 0.2.
    for (const auto& [slider, height] : {std::pair{1, 200.0}, {1000, 0.2}}) {
        again.hsbNOL->setValue(slider);
        again.cmdApply_Click();
        EXPECT_DOUBLE_EQ(placedHeight(), height);
    }
}

TEST_F(Labels, AdvancedLabelsLoadClampedOptionsAndMask) {
    table();
    auto placer = std::make_shared<map::LabelPlacer>();
    placer->Field = "MA";
    placer->PlaceOn = false;
    placer->PlaceAbove = true;
    placer->PlaceBelow = true;
    placer->DefaultSymbol.Height = 1e9;  // beyond the slider
    placer->MaskColor = 0x00FFFF;
    layer->setRenderer(placer);
    FrmLayerSymbol& f = open();
    EXPECT_EQ(f.sstLayerProp->Tab(), kTabAdvLabels);
    // 1e9 lies far past 1000 steps, so the slider holds at 1.
    EXPECT_EQ(f.hsbNOL->value(), 1);
    // With both placements set, only the third option loads as checked, and applying keeps only
    // the placement below.
    EXPECT_TRUE(f.optNOL[2]->isChecked());
    EXPECT_FALSE(f.optNOL[1]->isChecked());
    EXPECT_EQ(f.cboNOL->currentText(), QStringLiteral("MA"));
    EXPECT_EQ(f.NolMaskColor, 0x00FFFF);
    EXPECT_EQ(f.picNOL->color(), 0xFFFFFF);  // MaskLabels off: the box stays
    script.answerColor(std::nullopt);        // Cancel changes nothing
    f.picNOL_Click();
    EXPECT_EQ(f.picNOL->color(), 0xFFFFFF);
    EXPECT_EQ(f.NolMaskColor, 0x00FFFF);
    EXPECT_FALSE(f.chkNOL[2]->isChecked());
    script.answerColor(0xFF00FF);
    f.picNOL_Click();
    // The colour dialog opens on the stored mask colour, not on the white box.
    EXPECT_EQ(script.lastColor(), 0x00FFFF);
    // Picking a colour turns masking on.
    EXPECT_TRUE(f.chkNOL[2]->isChecked());
    f.cmdApply_Click();
    auto applied = drawnWith<map::LabelPlacer>();
    ASSERT_TRUE(applied);
    EXPECT_TRUE(applied->PlaceBelow);
    EXPECT_FALSE(applied->PlaceAbove);
    EXPECT_TRUE(applied->MaskLabels);
    EXPECT_EQ(applied->MaskColor, 0xFF00FF);
    f.chkNOL[2]->setChecked(false);
    f.cmdApply_Click();
    auto unmasked = drawnWith<map::LabelPlacer>();
    ASSERT_TRUE(unmasked);
    // Unmasking returns the stored colour to the placer's default.
    EXPECT_EQ(unmasked->MaskColor, map::LabelPlacer{}.MaskColor);
}

TEST_F(Labels, AdvancedLabelsOnALayerWithoutWidthDoNotFail) {
    // A single point gives the layer no width, so no slider position can be worked out from the
    // height.
    makeLayer("diem", wkbPoint, {{"TEN", OFTString, 10}}, {{testing::pointWkt(5, 5), {std::string("a")}}});
    auto placer = std::make_shared<map::LabelPlacer>();
    placer->DefaultSymbol.Height = 3;
    layer->setRenderer(placer);
    FrmLayerSymbol& f = open();
    // The slider falls back to 500, and for points the placement frame is enabled.
    EXPECT_EQ(f.hsbNOL->value(), 500);
    EXPECT_TRUE(f.fraNOL[0]->isEnabled());
    f.cmdApply_Click();
    // With zero width, the applied height comes out as 0.
    EXPECT_EQ(placedHeight(), 0);
}

TEST_F(Labels, FontDialogOfAdvancedLabelsStartsFromTheTextColour) {
    table();
    FrmLayerSymbol& f = open();
    f.sstLayerProp->setTab(kTabAdvLabels);
    f.NolTextColor = 0x0000AA;
    f.cdlgLayerProp.Color = 0x00BB00;  // another panel's colour
    script.answerFont(std::nullopt);
    f.cmdNOL_Click();
    // The font dialog starts from the advanced panel's own text colour, and the Cancel answer
    // leaves that colour unchanged.
    EXPECT_EQ(script.lastFont().color, 0x0000AA);
    EXPECT_EQ(f.NolTextColor, 0x0000AA);
}

struct Elevation : DialogFixture {
    // Two 3D points at floor and floor + 50; the lowest Z is the floor the limits start from.
    void zLayer(double floor) {
        makeLayer("cao", wkbPoint25D, {{"TEN", OFTString, 10}},
                  {{"POINT Z (1 1 " + std::to_string(floor) + ")", {std::string("a")}},
                   {"POINT Z (2 2 " + std::to_string(floor + 50) + ")", {std::string("b")}}});
        // The tag is rewritten with the [SHAPEFILZ] prefix in place of the one makeLayer set.
        layer->Tag = "[SHAPEFILZ]" + dir.path().string() + "|cao.shp";
    }
};

TEST_F(Elevation, ClassesStepFromTheLowestZ) {
    zLayer(0);
    FrmLayerSymbol& f = open();
    f.sstLayerProp->setTab(kTabElevation);
    EXPECT_FALSE(f.cmdApply->isEnabled());
    f.cmdZR_Click();  // no class count chosen: nothing, and the panel says why
    EXPECT_EQ(f.zRenderer, nullptr);
    EXPECT_FALSE(f.cmdApply->isEnabled());
    EXPECT_EQ(f.zrMessage->text(), QStringLiteral("Choose the number of classes."));
    EXPECT_FALSE(f.zrMessage->isHidden());
    f.cboZRclasses->setCurrentIndex(3);  // 5
    f.cmdZR_Click();
    EXPECT_TRUE(f.zrMessage->isHidden());
    // Four limits from floor 0 step 1400 / 4 + 1 = 351; a fresh build words its end rows "Less
    // Than" and "Greater Than".
    EXPECT_EQ(rowTexts(f.lblZRlegend), (QStringList{"Less Than 351.00", "351.00 - 702.00", "702.00 - 1053.00",
                                                    "1053.00 - 1404.00", "Greater Than 1404.00"}));
    // Elevation rows start at 200 twips and step 180, so the fifth row lies at 920.
    EXPECT_EQ(twipsOf(f.picZRlegend[4]).top(), 200 + 4 * 180);
    f.cmdOK_Click();
    auto z = std::dynamic_pointer_cast<map::ZRenderer>(layer->Renderer());
    ASSERT_TRUE(z);
    EXPECT_EQ(z->SymbolType, map::moPointSymbol);

    FrmLayerSymbol& again = open();
    EXPECT_EQ(again.sstLayerProp->Tab(), kTabElevation);
    EXPECT_EQ(again.cboZRclasses->currentText(), QStringLiteral("5"));
    EXPECT_EQ(again.cboZRType->currentIndex(), 0);
    // Reloaded from the applied renderer, the end rows read "Less than" and ">=" instead.
    EXPECT_EQ(rowTexts(again.lblZRlegend), (QStringList{"Less than 351.00", "351.00 - 702.00", "702.00 - 1053.00",
                                                        "1053.00 - 1404.00", ">= 1404.00"}));
    again.sstLayerProp->setTab(kTabSingle);
    again.sstLayerProp->setTab(kTabElevation);
    // Switching tabs keeps the five rows rather than adding more.
    EXPECT_EQ(again.picZRlegend.size(), 5u);

    again.cboZRclasses->setCurrentIndex(0);  // 2 classes: one limit at 1401 whatever the floor
    again.cmdZR_Click();
    EXPECT_EQ(rowTexts(again.lblZRlegend), (QStringList{"Less Than 1401.00", "Greater Than 1401.00"}));
    again.cboZRclasses->setCurrentIndex(18);  // 20 rows fit the frame
    again.cmdZR_Click();
    // The last row's bottom must lie within the frame's height, in twips.
    EXPECT_LE(twipsOf(again.lblZRlegend.back()).bottom(), twipsOf(again.fraZR).height());
}

}  // namespace
}  // namespace land::symbology::test
