// Tab 2: classes of equal width over a numeric field.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "common/map/draw/class_breaks_renderer.h"
#include "common/map/data/field.h"
#include "common/map/data/map_layer.h"
#include "common/ui/tcvn_text.h"
#include "symbology/dialog_widgets.h"
#include "symbology/frm_layer_symbol.h"
#include "symbology/panel_helpers.h"
#include "symbology/symbology_math.h"

namespace land::symbology {

namespace {

// Only long and double fields can be classed; any other type is left out of the field list.
bool isNumericType(int type) { return type == map::moLong || type == map::moDouble; }

// Twips of the rows' frame beyond 180 a class: room above the first row and
// below the last.
constexpr int kCBInnerExtra = 300;

// Shows a number of classes in the class-count box: its entry when the list
// has one, else the number as the box's text.
void showClassCount(QComboBox& box, int classes) {
    // setCurrentIndex(-1) clears the selection when the count is not in the list, so the typed
    // text alone shows it.
    const QString count = QString::number(classes);
    const int entry = box.findText(count, Qt::MatchExactly);
    box.setCurrentIndex(entry);
    if (entry < 0) box.setEditText(count);
}

}  // namespace

// All positions are in twips; placeOnTab shifts each widget up by the tab bar's height, so tops
// are given as if from the top of the whole tab control.
void FrmLayerSymbol::buildClassBreaksPanel(QWidget* page) {
    const char* captions[] = {"Numeric field:", "Number of classes:", "Color ramp:", "Start:", "End:"};
    // lblCB must not have more slots than the five captions.
    for (size_t i = 0; i < lblCB.size(); ++i) lblCB[i] = new QLabel(QString::fromLatin1(captions[i]), page);
    placeOnTab(lblCB[0], 240, 600, 1215, 255);
    placeOnTab(lblCB[1], 3120, 600, 1455, 255);
    placeOnTab(lblCB[2], 4320, 1560, 855, 255);
    placeOnTab(lblCB[3], 4080, 1920, 495, 255);
    placeOnTab(lblCB[4], 4080, 2280, 495, 255);
    for (auto& box : cboCB) {
        box = new QComboBox(page);
        box->setEditable(true);
        // NoInsert keeps typed field names and counts out of the lists.
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    placeOnTab(cboCB[0], 240, 840, 2535, 315);
    placeOnTab(cboCB[1], 3120, 840, 1095, 315);
    cboCB[1]->addItems(m_variant.classCounts);
    // Starts with no count chosen, so a build without a choice asks for one.
    cboCB[1]->setCurrentIndex(-1);
    cboCB[1]->setEditText(QString());
    fraCB = new QGroupBox(page);
    placeOnTab(fraCB, 240, 1200, 3735, 2655);
    cbRows = new ScrollingRows(fraCB, {picCBlegend, lblCBlegend});
    vsbCB = cbRows->bar();
    QFrame* inner = cbRows->inner();
    // The single hidden label and colour box are the template rows the preview copies;
    // removeAboveTemplate keeps them.
    picCBlegend = {new ColorBox(inner)};
    placeTwips(picCBlegend[0], 120, 240, 250, 200);
    lblCBlegend = {new QLabel(QStringLiteral("Label2"), inner)};
    placeTwips(lblCBlegend[0], 480, 240, 2415, 195);
    picCBlegend[0]->hide();
    lblCBlegend[0]->hide();
    // With no rows shown, the inner frame is only the room above and below the rows.
    placeTwips(inner, 0, 0, 3000, kCBInnerExtra);
    cbRows->scroll();
    cbMessage = previewMessage(cbRows->view(), 120, 30, 3240);
    picCBramp[0] = new ColorBox(page, 0xC0C0FF);
    placeOnTab(picCBramp[0], 4680, 1920, 615, 255);
    picCBramp[1] = new ColorBox(page, 0x000080);
    placeOnTab(picCBramp[1], 4680, 2280, 615, 255);
    // Each box captures its own i, so the click handler knows which end of the ramp it is
    // changing.
    for (int i = 0; i < 2; ++i) picCBramp[static_cast<size_t>(i)]->onClick = [this, i] { picCBramp_Click(i); };
    chkCB = new QCheckBox(QStringLiteral("Draw outlines?"), page);
    chkCB->setChecked(true);
    placeOnTab(chkCB, 4080, 2640, 1455, 255);
    cmdCB = new QPushButton(QStringLiteral("Reset Legend"), page);
    placeOnTab(cmdCB, 4080, 3240, 1215, 375);
    connect(cmdCB, &QPushButton::clicked, this, [this] { cmdCB_Click(); });
}

// Resets the tab for a new renderer. The field list starts with FeatureID and then shows the
// numeric fields, and Apply and OK stay off until Reset Legend builds a renderer.
void FrmLayerSymbol::InitCBRenderer() {
    cboCB[0]->clear();
    cboCB[0]->addItem(QStringLiteral("FeatureID"));
    if (m_variant.newClassCountEntry >= 0) cboCB[1]->setCurrentIndex(m_variant.newClassCountEntry);
    // Without records, a null Fields set is used so the loop can still run over the table
    // description.
    map::Fields fields = LayerRecords ? LayerRecords->Fields() : map::Fields(nullptr);
    for (int i = 0; i < LayerTableDesc->FieldCount(); ++i) {
        const map::Field field = fields.Item(LayerTableDesc->FieldName(i));
        if (isNumericType(field.Type())) ui::addTcvnItem(*cboCB[0], field.Name());
    }
    cboCB[0]->setCurrentIndex(0);
    PreviewRows{picCBlegend, lblCBlegend}.clear();
    cbRows->fit();
    cbMessage->hide();
    cmdApply->setEnabled(false);
    cmdOK->setEnabled(false);
    // Outlines only apply to polygon layers, so the check box is hidden for the others.
    chkCB->setVisible(EditLayer->shapeType() == map::moShapeTypePolygon);
}

void FrmLayerSymbol::cmdCB_Click() {
    // A build that made nothing has disabled Apply and OK.
    if (!CreateCBRenderer()) return;
    cmdApply->setEnabled(true);
    cmdOK->setEnabled(true);
}

// Returns true only when a renderer was built and previewed. Each refusal clears cbRenderer and
// the frame title and shows the reason in the preview. A missing record set returns false before
// any of that, with no message and cbRenderer unchanged.
bool FrmLayerSymbol::CreateCBRenderer() {
    // An empty field box that has entries falls back to its first entry, FeatureID.
    if (cboCB[0]->currentText().trimmed().isEmpty() && cboCB[0]->count() > 0) cboCB[0]->setCurrentIndex(0);
    const std::string field = ui::tcvnText(*cboCB[0]);
    if (!LayerRecords) return false;
    const QString fieldText = ui::fromTcvn(field);
    const auto noBuild = [this](const QString& why) {
        cbRenderer = nullptr;
        fraCB->setTitle(QString());
        showNoBuild({picCBlegend, lblCBlegend}, cbMessage, why);
        cbRows->fit();
        return false;
    };
    // A field the layer does not have, or a text field, gives no statistics and no build.
    const auto stats = LayerRecords->CalculateStatistics(field);
    if (!stats) {
        // A field that exists but gave no statistics is reported as not numeric; otherwise the
        // field is reported as missing.
        return noBuild(LayerRecords->Fields().Item(field).exists()
                           ? QStringLiteral("The field ") + fieldText + QStringLiteral(" is not numeric.")
                           : noFieldMessage(field));
    }
    const QString countText = cboCB[1]->currentText();
    const auto classes = classCountFromText(countText.toStdString());
    if (!classes) {
        return noBuild(countText.trimmed().isEmpty()
                           ? QStringLiteral("Choose the number of classes.")
                           : QStringLiteral("The number of classes must be a whole number of at least 1."));
    }
    // No features, or every value blank: there are no limits to show.
    if (stats->Count == 0)
        return noBuild(QStringLiteral("The layer has no values in field ") + fieldText + QStringLiteral("."));
    // A count above the cap builds the cap: the box shows the count built.
    if (countText.trimmed() != QString::number(*classes)) showClassCount(*cboCB[1], *classes);
    // Clears earlier preview rows before the new ones are added.
    PreviewRows{picCBlegend, lblCBlegend}.removeAboveTemplate();
    auto renderer = std::make_shared<map::ClassBreaksRenderer>();
    // Stored before the breaks are set, because buildCBPreview reads cbRenderer.
    cbRenderer = renderer;
    renderer->Field = field;
    // N classes need N − 1 limits between them; one class has none.
    renderer->setBreakCount(*classes - 1);
    const auto breaks = equalIntervalBreaks(stats->Min, stats->Max, *classes);
    for (size_t i = 0; i < breaks.size(); ++i) renderer->setBreak(static_cast<int>(i), breaks[i]);
    // Colours the classes from the start box's colour to the end box's colour.
    renderer->RampColors(picCBramp[0]->color(), picCBramp[1]->color());
    buildCBPreview();
    return true;
}

// Requires cbRenderer to be set; it is dereferenced without a check.
void FrmLayerSymbol::buildCBPreview() {
    const map::ClassBreaksRenderer& r = *cbRenderer;
    fraCB->setTitle(QString::fromStdString(EditLayer->Name).toUpper() + QStringLiteral(" - ") +
                    cboCB[0]->currentText());
    cbMessage->hide();
    // The limits shown are capped so the rows never exceed kMaxPreviewRows.
    const int breaks = std::min(r.BreakCount(), kMaxPreviewRows - 1);
    auto b = [&r](int i) { return QString::fromStdString(formatLimit(r.Break(i))); };
    PreviewRows rows{picCBlegend, lblCBlegend};
    // One class has no limit: its row stands for every value.
    rows.showFirst(r.Symbol(0).Color, breaks > 0 ? QStringLiteral("Less than ") + b(0) : QStringLiteral("All values"));
    for (int i = 1; i <= breaks; ++i)
        rows.add(r.Symbol(i).Color,
                 i < breaks ? b(i - 1) + QStringLiteral(" - ") + b(i) : QStringLiteral(">= ") + b(breaks - 1));
    // Example: with two limits, three rows take 3 × kPreviewRowStep plus the extra room.
    cbRows->setInnerHeight((breaks + 1) * kPreviewRowStep + kCBInnerExtra);
    cbRows->fit();
}

void FrmLayerSymbol::picCBramp_Click(int Index) {
    // Cancel leaves the box as it was.
    if (cdlgLayerProp.ShowColor()) picCBramp[static_cast<size_t>(Index)]->setColor(cdlgLayerProp.Color);
}

// Does nothing unless the layer's current renderer is a class-breaks renderer. Otherwise it fills
// the controls from that renderer.
void FrmLayerSymbol::PopulateExistingCB() {
    cbRenderer = std::dynamic_pointer_cast<map::ClassBreaksRenderer>(EditLayer->Renderer());
    if (!cbRenderer) return;
    const map::ClassBreaksRenderer& r = *cbRenderer;
    cboCB[0]->clear();
    int selected = -1;
    for (int i = 0; i < LayerTableDesc->FieldCount(); ++i) {
        if (!isNumericType(LayerTableDesc->FieldType(i))) continue;
        ui::addTcvnItem(*cboCB[0], LayerTableDesc->FieldName(i));
        // The first numeric field whose name matches the renderer's field is selected.
        if (selected < 0 && LayerTableDesc->FieldName(i) == r.Field) selected = cboCB[0]->count() - 1;
    }
    cboCB[0]->setCurrentIndex(selected);
    // A field that is not among the numeric fields is still shown, as text.
    if (selected < 0) cboCB[0]->setEditText(ui::fromTcvn(r.Field));
    // The count is chosen by its text: a count the list lacks shows as text alone.
    showClassCount(*cboCB[1], r.BreakCount() + 1);
    chkCB->setChecked(r.Symbol(0).Outline);
    picCBramp[0]->setColor(r.Symbol(0).Color);
    // The end colour is taken from the last class, index BreakCount().
    picCBramp[1]->setColor(r.Symbol(r.BreakCount()).Color);
    chkCB->setVisible(EditLayer->shapeType() == map::moShapeTypePolygon);
    PopulateExistingCBlegend();
}

void FrmLayerSymbol::PopulateExistingCBlegend() {
    // The legend of the existing renderer is built only on the first preview.
    if (!FirstPreview) return;
    PreviewRows{picCBlegend, lblCBlegend}.removeAboveTemplate();
    cbRenderer = std::dynamic_pointer_cast<map::ClassBreaksRenderer>(EditLayer->Renderer());
    if (!cbRenderer) return;
    buildCBPreview();
    FirstPreview = false;
}

// With no renderer built, the layer keeps the renderer it has.
void FrmLayerSymbol::ApplyCBRenderer() {
    if (!cbRenderer) return;
    cbRenderer->SymbolType = rendererSymbolType(*EditLayer);
    if (cbRenderer->SymbolType == map::moFillSymbol) {
        for (int i = 0; i <= cbRenderer->BreakCount(); ++i) {
            map::Symbol& s = cbRenderer->Symbol(i);
            // With outlines on, each class is outlined in black; with them off, the outline takes
            // the fill colour, so no edge shows.
            s.OutlineColor = chkCB->isChecked() ? map::moBlack : s.Color;
            s.Outline = chkCB->isChecked();
        }
    }
    EditLayer->setRenderer(cbRenderer);
}

}  // namespace land::symbology
