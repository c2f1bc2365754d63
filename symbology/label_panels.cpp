// Tabs 3 and 4: standard labels (LabelRenderer) and non-overlapping labels
// (LabelPlacer). Their label font is the one the dialog's common dialog holds.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "common/map/draw/label_placer.h"
#include "common/map/draw/label_renderer.h"
#include "common/map/data/map_layer.h"
#include "common/ui/color.h"
#include "common/ui/tcvn_text.h"
#include "common/values.h"
#include "symbology/dialog_widgets.h"
#include "symbology/frm_layer_symbol.h"
#include "symbology/symbology_math.h"

namespace land::symbology {

namespace {

// Only moLong and moDouble count as numeric, and these are the only fields the offset boxes list.
bool isNumericType(int type) { return type == map::moLong || type == map::moDouble; }

QPushButton* fontButton(QWidget* page) {
    // The "f" button is the one that opens the font dialog in both label panels.
    auto* button = new QPushButton(QStringLiteral("f"), page);
    QFont font(QStringLiteral("Times New Roman"), 18);
    font.setBold(true);
    button->setFont(font);
    return button;
}

void showFontSample(QLineEdit& box, const QString& name, int32_t color) {
    box.setText(name);
    // Only the text colour of the box's palette changes; the box keeps its own font.
    QPalette p = box.palette();
    p.setColor(QPalette::Text, ui::toQColor(color));
    box.setPalette(p);
}

void addFields(QComboBox& box, const map::TableDesc& desc, bool numericOnly) {
    // Fields are added in table order, each through addTcvnItem. With numericOnly set, fields of
    // any other type are left out.
    for (int i = 0; i < desc.FieldCount(); ++i)
        if (!numericOnly || isNumericType(desc.FieldType(i))) ui::addTcvnItem(box, desc.FieldName(i));
}

// The text field box (every field) and the two offset boxes (numeric fields)
// of the standard labels, emptied and filled again.
void refillFieldBoxes(const std::array<QComboBox*, 5>& boxes, const map::TableDesc& desc) {
    // Boxes 1 and 2 hold the fixed alignment words and are not touched. The edit text is emptied
    // too, so no earlier name stays in an editable box.
    for (size_t i : {0u, 3u, 4u}) {
        boxes[i]->clear();
        boxes[i]->setEditText(QString());
        // Box 0 (text field) lists every field; boxes 3 and 4 (offsets) list only numeric ones.
        addFields(*boxes[i], desc, i != 0);
    }
}

void selectOrShow(QComboBox& box, const std::string& name) {
    // The stored name is converted with fromTcvn before an exact, case-sensitive search, so it
    // compares in the form the list items hold.
    const int index = box.findText(ui::fromTcvn(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
    box.setCurrentIndex(index);
    // A name the list lacks stays as the edit text with no entry selected, so the loaded field
    // survives into Apply.
    if (index < 0) box.setEditText(ui::fromTcvn(name));
}

// Indexed by the position in the alignment boxes: 0, 1 and 2 are Left, Center, Right and Top,
// Center, Bottom.
constexpr int kAlignLeft[] = {map::moAlignLeft, map::moAlignCenter, map::moAlignRight};
constexpr int kAlignVertical[] = {map::moAlignTop, map::moAlignVCenter, map::moAlignBottom};

}  // namespace

// The label font of both label panels: the common dialog's font, and for tab 3
// its colour (nothing: the colour is left alone).
void FrmLayerSymbol::setLabelFont(const map::Font& font, std::optional<int32_t> color) {
    cdlgLayerProp.FontName = QString::fromStdString(font.Name);
    cdlgLayerProp.FontSize = font.Size;
    cdlgLayerProp.FontBold = font.Bold;
    cdlgLayerProp.FontItalic = font.Italic;
    cdlgLayerProp.FontStrikethru = font.Strikethrough;
    cdlgLayerProp.FontUnderline = font.Underline;
    if (color) cdlgLayerProp.Color = *color;
}

namespace {

// Reverses setLabelFont for the font alone; callers read the colour separately.
map::Font dialogFont(const ui::CommonDialog& d) {
    map::Font font;
    font.Name = d.FontName.toStdString();
    font.Size = d.FontSize;
    font.Bold = d.FontBold;
    font.Italic = d.FontItalic;
    font.Strikethrough = d.FontStrikethru;
    font.Underline = d.FontUnderline;
    return font;
}

// Only the name and size are set; the other fields keep map::Font's defaults.
map::Font resetFont() {
    map::Font font;
    font.Name = "MS Sans Serif";
    font.Size = 10;
    return font;
}

}  // namespace

void FrmLayerSymbol::buildStdLabelsPanel(QWidget* page) {
    const char* captions[] = {"Text field",    "Horizontal alignment", "Vertical alignment", "Font",
                              "XOffset field", "YOffset field",        "Rotation:",          "0"};
    // lblSL[7] shows the rotation in degrees and is the value ApplySLRenderer reads, not the
    // scroll bar.
    for (size_t i = 0; i < lblSL.size(); ++i) lblSL[i] = new QLabel(QString::fromLatin1(captions[i]), page);
    placeOnTab(lblSL[0], 240, 600, 1815, 255);
    placeOnTab(lblSL[1], 240, 1200, 1815, 255);
    placeOnTab(lblSL[2], 240, 1800, 1815, 255);
    placeOnTab(lblSL[3], 240, 2400, 1815, 255);
    placeOnTab(lblSL[4], 240, 3000, 1815, 255);
    placeOnTab(lblSL[5], 3000, 3000, 1815, 255);
    placeOnTab(lblSL[6], 3000, 2280, 735, 255);
    placeOnTab(lblSL[7], 3720, 2280, 375, 255);
    for (auto& box : cboSL) {
        box = new QComboBox(page);
        // The boxes are editable so a field name can be typed; NoInsert keeps typed names out of
        // the list.
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    placeOnTab(cboSL[0], 240, 840, 2175, 315);
    placeOnTab(cboSL[1], 240, 1440, 2175, 315);
    placeOnTab(cboSL[2], 240, 2040, 2175, 315);
    placeOnTab(cboSL[3], 240, 3240, 2175, 315);
    placeOnTab(cboSL[4], 3000, 3240, 2055, 315);
    cboSL[1]->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
    cboSL[2]->addItems({QStringLiteral("Top"), QStringLiteral("Center"), QStringLiteral("Bottom")});
    cboSL[1]->setCurrentIndex(-1);
    cboSL[2]->setCurrentIndex(-1);
    txtSL = new QLineEdit(QStringLiteral("MS Sans Serif"), page);
    placeOnTab(txtSL, 240, 2640, 1815, 285);
    cmdSL = fontButton(page);
    placeOnTab(cmdSL, 2040, 2570, 375, 435);
    connect(cmdSL, &QPushButton::clicked, this, [this] { cmdSL_Click(); });
    const char* checks[] = {"Draw features", "Allow duplicates", "Splined text", "Flip"};
    for (size_t i = 0; i < chkSL.size(); ++i) {
        chkSL[i] = new QCheckBox(QString::fromLatin1(checks[i]), page);
        // The check boxes are stacked 240 twips apart: at 840, 1080, 1320 and 1560.
        placeOnTab(chkSL[i], 3360, 840 + 240 * static_cast<int>(i), 1695, 255);
    }
    // A new panel starts with Draw features and Splined text ticked.
    chkSL[0]->setChecked(true);
    chkSL[2]->setChecked(true);
    hsbSL = new QScrollBar(Qt::Horizontal, page);
    hsbSL->setRange(0, 359);
    hsbSL->setSingleStep(1);
    hsbSL->setPageStep(10);
    placeOnTab(hsbSL, 3000, 2520, 2415, 200);
    // Each move of the slider writes its whole-degree value into the label.
    connect(hsbSL, &QScrollBar::valueChanged, this, [this] { hsbSL_Change(); });
}

void FrmLayerSymbol::InitSLRenderer() {
    refillFieldBoxes(cboSL, *LayerTableDesc);
    // Selects the first field when the table has any.
    cboSL[0]->setCurrentIndex(cboSL[0]->count() > 0 ? 0 : -1);
    // Both alignments reset to Center, the second entry of each box.
    cboSL[1]->setCurrentIndex(1);
    cboSL[2]->setCurrentIndex(1);
    cboSL[3]->setCurrentIndex(-1);
    cboSL[4]->setCurrentIndex(-1);
    // The font resets with colour 0.
    setLabelFont(resetFont(), 0);
    // Apply builds from the boxes, so it can run straight after a reset.
    cmdApply->setEnabled(true);
    cmdOK->setEnabled(true);
}

void FrmLayerSymbol::cmdSL_Click() {
    cdlgLayerProp.Flags = 259;
    cdlgLayerProp.ShowFont();
    // The sample shows whatever name and colour the common dialog holds after ShowFont.
    showFontSample(*txtSL, cdlgLayerProp.FontName, cdlgLayerProp.Color);
}

// Dragging replaces a fractional loaded angle with the slider's whole number.
void FrmLayerSymbol::hsbSL_Change() { lblSL[7]->setText(QString::number(hsbSL->value())); }

void FrmLayerSymbol::PopulateExistingSL() {
    slRenderer = std::dynamic_pointer_cast<map::LabelRenderer>(EditLayer->Renderer());
    // Without a LabelRenderer the panel keeps what it shows.
    if (!slRenderer) return;
    const map::LabelRenderer& r = *slRenderer;
    const map::TextSymbol& symbol = r.Symbol(0);
    refillFieldBoxes(cboSL, *LayerTableDesc);
    selectOrShow(*cboSL[0], r.Field);
    selectOrShow(*cboSL[3], r.XOffsetField);
    selectOrShow(*cboSL[4], r.YOffsetField);
    for (int i = 0; i < 3; ++i) {
        // An alignment matching none of the three leaves that box as it was.
        if (symbol.HorizontalAlignment == kAlignLeft[i]) cboSL[1]->setCurrentIndex(i);
        if (symbol.VerticalAlignment == kAlignVertical[i]) cboSL[2]->setCurrentIndex(i);
    }
    // The scroll bar holds 0..359; the label keeps the exact value that Apply reads.
    const double shown = shownRotation(symbol.Rotation);
    {
        // Blocking signals stops hsbSL_Change from overwriting the exact label. For example, a
        // shown angle of 45.5 puts the slider at 46 and the label at "45.5".
        const QSignalBlocker block(hsbSL);
        hsbSL->setValue(static_cast<int>(std::clamp(std::round(shown), 0.0, 359.0)));
    }
    lblSL[7]->setText(QString::number(shown, 'g', 15));
    chkSL[0]->setChecked(r.DrawBackground);
    chkSL[1]->setChecked(r.AllowDuplicates);
    chkSL[2]->setChecked(r.SplinedText);
    chkSL[3]->setChecked(r.Flip);
    showFontSample(*txtSL, QString::fromStdString(symbol.Font.Name), symbol.Color);
    // The colour is passed too, so Apply gives the loaded colour back unless the font dialog
    // changes it.
    setLabelFont(symbol.Font, symbol.Color);
}

void FrmLayerSymbol::ApplySLRenderer() {
    // Each Apply makes a new renderer, so settings the panel does not show fall back to
    // LabelRenderer's defaults.
    auto renderer = std::make_shared<map::LabelRenderer>();
    slRenderer = renderer;
    renderer->Field = ui::tcvnText(*cboSL[0]);
    map::TextSymbol& symbol = renderer->Symbol(0);
    for (int i = 0; i < 3; ++i) {
        // Alignment is matched by text; typed text that matches no entry leaves the renderer's
        // default alignment.
        if (cboSL[1]->currentText() == cboSL[1]->itemText(i)) symbol.HorizontalAlignment = kAlignLeft[i];
        if (cboSL[2]->currentText() == cboSL[2]->itemText(i)) symbol.VerticalAlignment = kAlignVertical[i];
    }
    symbol.Font = dialogFont(cdlgLayerProp);
    symbol.Color = cdlgLayerProp.Color;
    // The label text is read with Val. For example, "90" gives a Rotation of 360 - 90 = 270, while
    // 0 stays 0.
    const double shown = Val(lblSL[7]->text().toStdString());
    // A number past the largest double turns nothing.
    symbol.Rotation = shown == 0 || std::isinf(shown) ? 0 : 360 - shown;
    // A typed name that is no field gives no offset (and no labels for the text field).
    renderer->XOffsetField = ui::tcvnText(*cboSL[3]);
    renderer->YOffsetField = ui::tcvnText(*cboSL[4]);
    renderer->DrawBackground = chkSL[0]->isChecked();
    renderer->AllowDuplicates = chkSL[1]->isChecked();
    renderer->SplinedText = chkSL[2]->isChecked();
    renderer->Flip = chkSL[3]->isChecked();
    EditLayer->setRenderer(renderer);
}

void FrmLayerSymbol::buildAdvLabelsPanel(QWidget* page) {
    const char* captions[] = {"Text field:", "Font:", "Mask color:", "", "", "A", "A"};
    for (size_t i = 0; i < lblNOL.size(); ++i)
        if (i != 3 && i != 4) lblNOL[i] = new QLabel(QString::fromLatin1(captions[i]), page);
    placeOnTab(lblNOL[0], 360, 600, 735, 255);
    placeOnTab(lblNOL[1], 360, 1320, 375, 255);
    placeOnTab(lblNOL[2], 3600, 1680, 855, 255);
    cboNOL = new QComboBox(page);
    cboNOL->setEditable(true);
    cboNOL->setInsertPolicy(QComboBox::NoInsert);
    placeOnTab(cboNOL, 360, 840, 2415, 315);
    txtNOL = new QLineEdit(QStringLiteral("MS Sans Serif"), page);
    placeOnTab(txtNOL, 360, 1560, 2055, 285);
    cmdNOL = fontButton(page);
    placeOnTab(cmdNOL, 2400, 1500, 375, 400);
    connect(cmdNOL, &QPushButton::clicked, this, [this] { cmdNOL_Click(); });
    const char* checks[] = {"Draw features", "Allow duplicates", "Mask labels"};
    for (size_t i = 0; i < chkNOL.size(); ++i) {
        chkNOL[i] = new QCheckBox(QString::fromLatin1(checks[i]), page);
        placeOnTab(chkNOL[i], 3600, 720 + 240 * static_cast<int>(i), 1695, 255);
    }
    chkNOL[0]->setChecked(true);
    picNOL = new ColorBox(page, 0xFFFFFF);
    placeOnTab(picNOL, 4440, 1680, 615, 255);
    picNOL->onClick = [this] { picNOL_Click(); };
    fraNOL[0] = new QGroupBox(QStringLiteral("Label Placement"), page);
    placeOnTab(fraNOL[0], 240, 2280, 1695, 1575);
    const char* options[] = {"Place on", "Place above", "Place below"};
    for (size_t i = 0; i < optNOL.size(); ++i) {
        optNOL[i] = new QRadioButton(QString::fromLatin1(options[i]), fraNOL[0]);
        placeTwips(optNOL[i], 120, 360 + 360 * static_cast<int>(i), 1275, 255);
    }
    optNOL[0]->setChecked(true);
    fraNOL[1] = new QGroupBox(QStringLiteral("Label height in map units"), page);
    placeOnTab(fraNOL[1], 2160, 2280, 3255, 1575);
    // The two "A" labels move into the height frame: the large one at the slider's left end and
    // the small bold one at its right. This matches heights that shrink as the value grows.
    lblNOL[5]->setParent(fraNOL[1]);
    lblNOL[5]->setFont(QFont(QStringLiteral("Arial"), 15));
    placeTwips(lblNOL[5], 120, 1000, 255, 315);
    hsbNOL = new QScrollBar(Qt::Horizontal, fraNOL[1]);
    // The range is 1 to 1000, starting at 500; ApplyNOLRenderer turns a value v into (1001 - v)
    // height units.
    hsbNOL->setRange(1, 1000);
    hsbNOL->setValue(500);
    placeTwips(hsbNOL, 400, 1080, 2535, 255);
    lblNOL[6]->setParent(fraNOL[1]);
    QFont small(QStringLiteral("Arial"), 8);
    small.setBold(true);
    lblNOL[6]->setFont(small);
    placeTwips(lblNOL[6], 3000, 1080, 180, 255);
}

void FrmLayerSymbol::InitNOLRenderer() {
    cboNOL->clear();
    addFields(*cboNOL, *LayerTableDesc, false);
    // Selects the first field when the table has any.
    cboNOL->setCurrentIndex(cboNOL->count() > 0 ? 0 : -1);
    setLabelFont(resetFont(), 0);
    cmdApply->setEnabled(true);
    cmdOK->setEnabled(true);
    // The placement options are enabled only for layers that are not polygons.
    const bool placement = EditLayer->shapeType() != map::moShapeTypePolygon;
    fraNOL[0]->setEnabled(placement);
    for (QRadioButton* option : optNOL) option->setEnabled(placement);
}

void FrmLayerSymbol::cmdNOL_Click() {
    // The common dialog's colour is shared with tab 3 and with the mask colour, so the text colour
    // is passed in from NolTextColor and read back afterwards.
    cdlgLayerProp.Color = NolTextColor;
    cdlgLayerProp.Flags = 259;
    cdlgLayerProp.ShowFont();
    showFontSample(*txtNOL, cdlgLayerProp.FontName, cdlgLayerProp.Color);
    NolTextColor = cdlgLayerProp.Color;
}

void FrmLayerSymbol::picNOL_Click() {
    // When the mask colour is white, the dialog opens on whatever colour it last held.
    if (NolMaskColor != 0xFFFFFF) cdlgLayerProp.Color = NolMaskColor;
    // Cancel changes nothing: neither the box, nor the mask colour, nor the tick.
    if (!cdlgLayerProp.ShowColor()) return;
    picNOL->setColor(cdlgLayerProp.Color);
    NolMaskColor = cdlgLayerProp.Color;
    // Choosing a colour also ticks Mask labels.
    chkNOL[2]->setChecked(true);
}

void FrmLayerSymbol::PopulateExistingNOL() {
    nolRenderer = std::dynamic_pointer_cast<map::LabelPlacer>(EditLayer->Renderer());
    if (!nolRenderer) return;
    const map::LabelPlacer& p = *nolRenderer;
    // NolMaskColor is taken even when masking is off, so the colour dialog later opens on it.
    NolMaskColor = p.MaskColor;
    cboNOL->clear();
    addFields(*cboNOL, *LayerTableDesc, false);
    selectOrShow(*cboNOL, p.Field);
    // Passing no colour leaves the common dialog's colour alone; the text colour is kept in
    // NolTextColor instead.
    setLabelFont(p.DefaultSymbol.Font, std::nullopt);
    NolTextColor = p.DefaultSymbol.Color;
    showFontSample(*txtNOL, QString::fromStdString(p.DefaultSymbol.Font.Name), NolTextColor);
    // Selecting one option clears the others: the last true one stays, or none.
    int selected = -1;
    if (p.PlaceOn) selected = 0;
    if (p.PlaceAbove) selected = 1;
    if (p.PlaceBelow) selected = 2;
    for (size_t i = 0; i < optNOL.size(); ++i) {
        // Qt refuses to uncheck the checked button of an auto-exclusive set. Exclusivity is turned
        // off while setting, so all three can end unchecked when the placer sets none.
        optNOL[i]->setAutoExclusive(false);
        optNOL[i]->setChecked(static_cast<int>(i) == selected);
        optNOL[i]->setAutoExclusive(true);
    }
    chkNOL[0]->setChecked(p.DrawBackground);
    chkNOL[1]->setChecked(p.AllowDuplicates);
    chkNOL[2]->setChecked(p.MaskLabels);
    // Without masking, the box keeps the colour it showed.
    if (p.MaskLabels) picNOL->setColor(p.MaskColor);
    // A layer without width, or a height beyond the slider, cannot be shown exactly:
    // the slider keeps its place or stops at its end.
    if (const auto slider = labelHeightSlider(p.DefaultSymbol.Height, EditLayer->Extent().Width()))
        hsbNOL->setValue(*slider);
}

void FrmLayerSymbol::ApplyNOLRenderer() {
    auto placer = std::make_shared<map::LabelPlacer>();
    nolRenderer = placer;
    placer->Field = ui::tcvnText(*cboNOL);
    map::Font font = dialogFont(cdlgLayerProp);
    // The size goes back to map::Font's default because the label height comes from the slider
    // instead.
    font.Size = map::Font{}.Size;
    const double unit = EditLayer->Extent().Width() / 10000.0;
    // With a layer 20000 wide, the unit is 2. A slider value of 500 gives a height of 501 × 2 =
    // 1002, 1000 gives 2, and 1 gives 2000.
    placer->DefaultSymbol.Height = (1001 - hsbNOL->value()) * unit;
    placer->DefaultSymbol.Color = NolTextColor;
    placer->DefaultSymbol.Font = font;
    placer->PlaceAbove = optNOL[1]->isChecked();
    placer->PlaceBelow = optNOL[2]->isChecked();
    placer->PlaceOn = optNOL[0]->isChecked();
    placer->DrawBackground = chkNOL[0]->isChecked();
    placer->AllowDuplicates = chkNOL[1]->isChecked();
    placer->MaskLabels = chkNOL[2]->isChecked();
    // Without masking, the placer keeps its own default mask colour.
    if (placer->MaskLabels) placer->MaskColor = picNOL->color();
    EditLayer->setRenderer(placer);
}

}  // namespace land::symbology
