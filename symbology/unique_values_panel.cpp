// Tab 1: a symbol for each distinct value of a field, and the land-use
// colouring of its "Land Use Map" button.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

#include "common/db/connection.h"
#include "common/db/recordset.h"
#include "common/map/data/map_layer.h"
#include "common/map/data/strings.h"
#include "common/map/draw/value_map_renderer.h"
#include "common/ui/busy_pointer.h"
#include "common/ui/dialogs.h"
#include "common/ui/tcvn_text.h"
#include "common/ui/twips.h"
#include "common/values.h"
#include "symbology/dialog_widgets.h"
#include "symbology/frm_layer_symbol.h"
#include "symbology/panel_helpers.h"
#include "symbology/symbology_math.h"

namespace land::symbology {

// Builds the unique-values tab from widgets placed in twips: the field combo, the build button, an
// optional land-use button, the outline check box, and a framed, scrolled list of preview rows
// driven by vsbUV.
void FrmLayerSymbol::buildUniqueValuesPanel(QWidget* page) {
    lblUVFieldlist = new QLabel(QStringLiteral("Field:"), page);
    placeOnTab(lblUVFieldlist, 3600, 1125, 1695, 255);
    cboUV = new QComboBox(page);
    cboUV->setEditable(true);
    cboUV->setInsertPolicy(QComboBox::NoInsert);
    placeOnTab(cboUV, 3600, 1365, 1935, 315);
    cmdUV = new QPushButton(m_variant.uvResetCaption, page);
    placeOnTab(cmdUV, 3600, 1845, 1935, 375);
    connect(cmdUV, &QPushButton::clicked, this, [this] { cmdUV_Click(); });
    // cmdLandUse stays null when the variant has no land-use button, and callers test it for null
    // before use.
    cmdLandUse = nullptr;
    if (m_variant.landUseButton) {
        cmdLandUse = new QPushButton(QStringLiteral("Land Use Map"), page);
        placeOnTab(cmdLandUse, 3600, 2280, 1935, 375);
        connect(cmdLandUse, &QPushButton::clicked, this, [this] { cmdLandUse_Click(); });
    }
    chkUV = new QCheckBox(m_variant.uvOutlineCaption, page);
    chkUV->setChecked(true);
    const TwipsRect& box = m_variant.uvOutlineBox;
    placeOnTab(chkUV, box.left(), box.top(), box.width(), box.height());
    fraUVouter = new QGroupBox(m_variant.uvFrameCaption, page);
    placeOnTab(fraUVouter, 240, 480, 3015, 3585);
    vsbUV = new QScrollBar(Qt::Vertical, page);
    vsbUV->setRange(0, 32767);
    placeOnTab(vsbUV, 3240, 570, 255, 3480);
    uvRows = new ScrollingRows(fraUVouter, {picUV, lblUV}, vsbUV);
    uvRowsView = uvRows->view();
    fraUVinner = uvRows->inner();
    // The first picture and label form the template row; they start hidden and only show once a
    // build fills them through showFirst.
    picUV = {new ColorBox(fraUVinner)};
    placeTwips(picUV[0], 100, 200, 255, 200);
    lblUV = {new QLabel(QStringLiteral("Legend label"), fraUVinner)};
    // As wide as the frame allows: the rows show data values (owners' names).
    placeTwips(lblUV[0], 480, 195, 2295, 195);
    picUV[0]->hide();
    lblUV[0]->hide();
    const TwipsRect& inner = m_variant.uvInnerFrame;
    placeTwips(fraUVinner, inner.left(), 0, inner.width(), inner.height());
    // Places the inner frame for the scroll bar's current value, as vsbUV_Change does on every
    // move.
    uvRows->scroll();
    // The message over the rows view is shown by showNoBuild for a missing field and hidden again
    // by each successful preview.
    uvMessage = previewMessage(uvRowsView, 60, 30, 2775);
}

// Resets the tab for a fresh build: it lists the table's fields, restores the default frame title,
// empties the preview and hides the message; Apply and OK stay off until a build succeeds.
void FrmLayerSymbol::InitUVRenderer() {
    cboUV->clear();
    for (int i = 0; i < LayerTableDesc->FieldCount(); ++i) ui::addTcvnItem(*cboUV, LayerTableDesc->FieldName(i));
    // With no fields the combo has no selection (index -1) rather than an empty first entry.
    cboUV->setCurrentIndex(cboUV->count() > 0 ? 0 : -1);
    fraUVouter->setTitle(m_variant.uvFrameCaption);
    PreviewRows{picUV, lblUV}.clear();
    uvMessage->hide();
    cmdApply->setEnabled(false);
    cmdOK->setEnabled(false);
    // The outline choice only applies to fill symbols, so the box shows only for polygon layers.
    chkUV->setVisible(EditLayer->shapeType() == map::moShapeTypePolygon);
}

void FrmLayerSymbol::cmdUV_Click() {
    // Apply and OK follow every build, also one the user declined; a field the
    // layer does not have emptied the preview and keeps them off.
    if (!CreateUVRenderer(ui::tcvnText(*cboUV)) && !uvMessage->isHidden()) return;
    cmdApply->setEnabled(true);
    cmdOK->setEnabled(true);
}

bool FrmLayerSymbol::CreateUVRenderer(const std::string& fieldName) {
    if (!LayerRecords) return false;
    // The field is looked up by name in the layer's records, not in the combo's list, so typed
    // text works as long as the records have that field.
    map::Field field = LayerRecords->Fields().Item(fieldName);
    if (!field.exists()) {
        uvRenderer = nullptr;
        fraUVouter->setTitle(m_variant.uvFrameCaption);
        showNoBuild({picUV, lblUV}, uvMessage, noFieldMessage(fieldName));
        uvRows->fit();
        return false;
    }
    map::Strings values;
    {
        // The braces end the busy pointer's lifetime with the record loop, before the prompt
        // below.
        const ui::BusyPointer busy;
        for (LayerRecords->MoveFirst(); !LayerRecords->Eof(); LayerRecords->MoveNext())
            values.Add(field.ValueAsString());
    }
    // Answering No returns before anything is touched, so the previous renderer, preview and title
    // stay as they were.
    if (values.Count() > 100 &&
        ui::MsgBox(QStringLiteral("Number of unique values is greater than 100.  Would you like to continue?"),
                   ui::vbYesNo, QStringLiteral("Unique values")) == ui::vbNo)
        return false;
    // Rows from an earlier build are dropped, leaving only the template for the new rows.
    PreviewRows{picUV, lblUV}.removeAboveTemplate();
    auto renderer = std::make_shared<map::ValueMapRenderer>();
    renderer->Field = fieldName;
    // The i-th collected value becomes the renderer's value i, so symbol i and preview row i match
    // it.
    renderer->setValueCount(values.Count());
    for (int i = 0; i < values.Count(); ++i) renderer->setValue(i, values.Item(i));
    uvRenderer = renderer;
    // The height grows by one kPreviewRowStep per value plus 250 twips; for example, 3 values give
    // 3 × kPreviewRowStep + 250.
    buildUVPreview(fieldName, values.Count() * kPreviewRowStep + 250);
    return true;
}

// Titles the frame "LAYER - field" with the layer name in upper case. It then fills one preview
// row per value, up to the cap, from each symbol's colour and value text, and sizes the scrolled
// frame.
void FrmLayerSymbol::buildUVPreview(const std::string& captionField, int innerHeight) {
    const map::ValueMapRenderer& r = *uvRenderer;
    fraUVouter->setTitle(QString::fromStdString(EditLayer->Name).toUpper() + QStringLiteral(" - ") +
                         ui::fromTcvn(captionField));
    // The preview shows at most kMaxPreviewRows values: more would overflow
    // the 16-bit twips of the inner frame.
    const int n = std::min(r.ValueCount(), kMaxPreviewRows);
    // The height is capped to match the row cap, so a renderer with more values than
    // kMaxPreviewRows gets no empty space below the last shown row.
    innerHeight = std::min(innerHeight, kMaxPreviewRows * kPreviewRowStep + 300);
    PreviewRows rows{picUV, lblUV};
    if (n > 0)
        rows.showFirst(r.Symbol(0).Color, ui::fromTcvn(r.Value(0)));
    else
        rows.clear();  // no values: no row, not the last build's first one
    for (int i = 1; i < n; ++i) rows.add(r.Symbol(i).Color, ui::fromTcvn(r.Value(i)));
    uvRows->setInnerHeight(innerHeight);
    uvMessage->hide();
    uvRows->fit();
}

void FrmLayerSymbol::vsbUV_Change() { uvRows->scroll(); }

void FrmLayerSymbol::PopulateExistingUV() {
    // Only a value-map renderer already on the layer is taken up; any other renderer leaves the
    // tab as InitUVRenderer set it.
    uvRenderer = std::dynamic_pointer_cast<map::ValueMapRenderer>(EditLayer->Renderer());
    if (!uvRenderer) return;
    cboUV->clear();
    cboUV->setEditText(ui::fromTcvn(uvRenderer->Field));
    int selected = -1;
    for (int i = 0; i < LayerTableDesc->FieldCount(); ++i) {
        ui::addTcvnItem(*cboUV, LayerTableDesc->FieldName(i));
        // With duplicate field names, the first match is selected.
        if (selected < 0 && LayerTableDesc->FieldName(i) == uvRenderer->Field) selected = i;
    }
    cboUV->setCurrentIndex(selected);
    // setCurrentIndex(-1) on an editable combo clears its text, so a field the table lacks is
    // written back here.
    if (selected < 0) cboUV->setEditText(ui::fromTcvn(uvRenderer->Field));
    // The box takes its state from the first symbol's outline; a renderer with no values leaves it
    // unchecked.
    chkUV->setChecked(uvRenderer->ValueCount() > 0 && uvRenderer->Symbol(0).Outline);
    chkUV->setVisible(EditLayer->shapeType() == map::moShapeTypePolygon);
    PopulateExistingUVlegend();
}

void FrmLayerSymbol::PopulateExistingUVlegend() {
    // Only the first call builds the legend; FirstPreview is cleared only after a build, so an
    // early return leaves it set for a later try.
    if (!FirstPreview) return;
    uvRenderer = std::dynamic_pointer_cast<map::ValueMapRenderer>(EditLayer->Renderer());
    if (!uvRenderer) return;
    PreviewRows{picUV, lblUV}.removeAboveTemplate();
    buildUVPreview(uvRenderer->Field, uvRenderer->ValueCount() * kPreviewRowStep + 300);
    FirstPreview = false;
}

void FrmLayerSymbol::ApplyUVRenderer() {
    // No renderer yet (the first build stopped): nothing to give the layer.
    if (!uvRenderer) return;
    // Fill symbols get outlines from the box: checked gives a black outline, unchecked turns the
    // outline off and sets its colour to the fill.
    uvRenderer->SymbolType = rendererSymbolType(*EditLayer);
    if (uvRenderer->SymbolType == map::moFillSymbol) {
        for (int i = 0; i < uvRenderer->ValueCount(); ++i) {
            map::Symbol& s = uvRenderer->Symbol(i);
            s.Outline = chkUV->isChecked();
            s.OutlineColor = chkUV->isChecked() ? map::moBlack : s.Color;
        }
    }
    // The layer receives the same renderer object, so later changes through uvRenderer reach the
    // layer's renderer too.
    EditLayer->setRenderer(uvRenderer);
}

// Builds a renderer on field "KH2003", then colours each fill symbol from the r, g, b columns of
// the Mdsd2003 row whose KhMDSD matches the value's lookup code. A value with no row gets blue (0,
// 0, 255). Only OK is enabled here, and it is enabled even if the build fails.
void FrmLayerSymbol::cmdLandUse_Click() {
    cmdOK->setEnabled(true);
    if (!CreateUVRenderer("KH2003")) return;
    db::Recordset colors;
    const auto fail = [](const std::string& why) {
        ui::MsgBox(QStringLiteral("The land-use colour table Mdsd2003 cannot be read: ") + QString::fromStdString(why));
    };
    // Every failure returns before setRenderer, so the layer keeps its old renderer even if some
    // symbols have already been recoloured.
    if (!m_host.landUseData) return fail("the program's database is not open");
    if (auto st = colors.Open(" Select * From Mdsd2003", *m_host.landUseData, db::adOpenDynamic, db::adLockOptimistic);
        !st)
        return fail(st.error());
    uvRenderer->SymbolType = rendererSymbolType(*EditLayer);
    if (uvRenderer->SymbolType == map::moFillSymbol) {
        for (int i = 0; i < uvRenderer->ValueCount(); ++i) {
            map::Symbol& s = uvRenderer->Symbol(i);
            // Without outlines a symbol keeps the colour CreateUVRenderer gave it, and no lookup
            // is made.
            if (!chkUV->isChecked()) {
                s.Outline = false;
                s.OutlineColor = s.Color;
                continue;
            }
            // The code is compared as a value, never written into a statement.
            if (auto st = colors.Filter("KhMDSD", db::Variant(landUseLookupCode(uvRenderer->Value(i)))); !st)
                return fail(st.error());
            int32_t color = map::rgbColor(0, 0, 255);
            if (!colors.Eof()) {
                auto component = [&colors](const char* name) {
                    auto field = colors.Fields().Item(name);
                    auto value = field ? field->Value() : Result<db::Variant>(db::Variant());
                    // Empty or odd contents count as 0, numbers are held within 0..255.
                    return value && !value->isNull() ? static_cast<int>(std::clamp(value->toDouble(), 0.0, 255.0)) : 0;
                };
                color = map::rgbColor(component("r"), component("g"), component("b"));
            }
            s.Outline = true;
            s.OutlineColor = map::moBlack;
            s.Color = color;
        }
    }
    // Non-fill layers reach here with the renderer's own colours, since the lookup only runs for
    // fill symbols.
    EditLayer->setRenderer(uvRenderer);
}

}  // namespace land::symbology
