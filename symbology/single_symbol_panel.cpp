// Tab 0: one symbol for every feature of the layer (the layer's own symbol).

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "common/map/data/map_layer.h"
#include "common/map/draw/symbol.h"
#include "common/ui/common_dialog.h"
#include "common/ui/dialogs.h"
#include "common/ui/tcvn_text.h"
#include "common/values.h"
#include "symbology/dialog_widgets.h"
#include "symbology/frm_layer_symbol.h"
#include "symbology/symbology_math.h"

namespace land::symbology {

namespace {

// Captions, style names and defaults for one kind of single symbol. The entries of looks are read
// by the kind from singleSymbolKind: 0 marker, 1 line, 2 fill.
struct Look {
    QString colorCaption;
    QString sizeCaption;
    const QStringList* styles;
    QString defaultSize;
    int32_t defaultColor;
    int defaultStyle;
};

const Look& lookOf(int kind) {
    static const Look looks[] = {
        {QStringLiteral("Marker Color:"), QStringLiteral("Size:"), &MarkerStyleNames, QStringLiteral("5"), map::moGreen,
         map::moSquareMarker},
        {QStringLiteral("Line Color:"), QStringLiteral("Line width:"), &LineStyleNames, QStringLiteral("1"),
         map::moBlue, map::moSolidLine},
        {QStringLiteral("Fill Color:"), QStringLiteral("Outline width:"), &FillStyleNames, QStringLiteral("1"),
         0xC0C0C0, map::moSolidFill},
    };
    // There is no bounds check. Callers pass a kind only after they have tested that it is not
    // negative.
    return looks[kind];
}

// The number in a size box, or `fallback` when its text is not a number.
int sizeFromText(const QString& text, int fallback) {
    const std::string bytes = text.toStdString();
    // Text that is not a number, such as "abc", gives the fallback before Val reads it.
    if (!IsNumeric(bytes)) return fallback;
    // Rounding is half to even, so "2.5" gives 2 and "3.5" gives 4. The clamp keeps the double
    // within int range before the cast.
    return static_cast<int>(std::clamp(RoundHalfEven(Val(bytes)), -1e9, 1e9));
}

}  // namespace

void FrmLayerSymbol::buildSingleSymbolPanel(QWidget* page) {
    const char* captions[] = {
        "Color:", "Style:", "Size:", "Font:", "Character Index:", "Rotation:", ":Outline Color", "0"};
    // The captions give the labels' roles by index: 0 colour, 1 style, 2 size, 3 font, 4 character
    // index, 5 rotation, 6 outline colour, 7 the rotation value.
    for (size_t i = 0; i < lblSSP.size(); ++i) lblSSP[i] = new QLabel(QString::fromLatin1(captions[i]), page);
    placeOnTab(lblSSP[0], 840, 1200, 1300, 255);
    placeOnTab(lblSSP[6], 3840, 1200, 1300, 255);
    placeOnTab(lblSSP[1], 1320, 1560, 800, 255);
    placeOnTab(lblSSP[2], 840, 1920, 1300, 255);
    placeOnTab(lblSSP[3], 840, 2280, 1300, 255);
    placeOnTab(lblSSP[4], 840, 2640, 1300, 255);
    placeOnTab(lblSSP[5], 1200, 3000, 900, 255);
    placeOnTab(lblSSP[7], 1560, 3240, 600, 255);
    picSSP[0] = new ColorBox(page);
    placeOnTab(picSSP[0], 2160, 1200, 735, 255);
    picSSP[1] = new ColorBox(page);
    placeOnTab(picSSP[1], 3000, 1200, 735, 255);
    for (int i = 0; i < 2; ++i) picSSP[static_cast<size_t>(i)]->onClick = [this, i] { picSSP_Click(i); };
    for (size_t i = 0; i < cboSSP.size(); ++i) {
        cboSSP[i] = new QComboBox(page);
        cboSSP[i]->setEditable(true);
        const int index = static_cast<int>(i);
        // activated fires only on a user's choice, not on setCurrentIndex, so code that sets a
        // style calls cboSSP_Click itself.
        connect(cboSSP[i], &QComboBox::activated, this, [this, index] { cboSSP_Click(index); });
    }
    placeOnTab(cboSSP[0], 2160, 1560, 1935, 315);
    placeOnTab(cboSSP[1], 2160, 2280, 1935, 315);
    placeOnTab(cboSSP[2], 2160, 2640, 1095, 315);
    txtSSP[0] = new QLineEdit(page);
    placeOnTab(txtSSP[0], 2160, 1920, 1095, 285);
    chkSSP = new QCheckBox(QStringLiteral("Draw outlines?"), page);
    placeOnTab(chkSSP, 3600, 1920, 1695, 255);
    hsbSSP = new QScrollBar(Qt::Horizontal, page);
    // The bar holds the rotation as shown, 0 to 360. ApplySingleSymbol stores 360 minus it.
    hsbSSP->setRange(0, 360);
    placeOnTab(hsbSSP, 2160, 3000, 2055, 255);
    connect(hsbSSP, &QScrollBar::valueChanged, this, [this] { hsbSSP_Change(); });
}

int FrmLayerSymbol::singleSymbolKind() const {
    // Shapes other than point, multipoint, line and polygon give -1, and the panel then fills no
    // controls.
    switch (EditLayer ? EditLayer->shapeType() : 0) {
    case map::moShapeTypePoint:
    case map::moShapeTypeMultipoint: return map::moPointSymbol;
    case map::moShapeTypeLine: return map::moLineSymbol;
    case map::moShapeTypePolygon: return map::moFillSymbol;
    default: return -1;
    }
}

// A marker shows the font, character and rotation controls, a fill shows the outline colour and
// its check box, and a line shows neither set.
void FrmLayerSymbol::showSingleSymbolLook(int kind) {
    const Look& look = lookOf(kind);
    const bool marker = kind == map::moPointSymbol;
    const bool fill = kind == map::moFillSymbol;
    lblSSP[0]->setText(look.colorCaption);
    lblSSP[2]->setText(look.sizeCaption);
    for (QWidget* w :
         {static_cast<QWidget*>(cboSSP[1]), static_cast<QWidget*>(cboSSP[2]), static_cast<QWidget*>(lblSSP[3]),
          static_cast<QWidget*>(lblSSP[4]), static_cast<QWidget*>(hsbSSP), static_cast<QWidget*>(lblSSP[5]),
          static_cast<QWidget*>(lblSSP[7])})
        w->setVisible(marker);
    for (QWidget* w :
         {static_cast<QWidget*>(picSSP[1]), static_cast<QWidget*>(lblSSP[6]), static_cast<QWidget*>(chkSSP)})
        w->setVisible(fill);
}

void FrmLayerSymbol::setTrueTypeControlsEnabled(bool enabled) {
    for (QWidget* w :
         {static_cast<QWidget*>(cboSSP[1]), static_cast<QWidget*>(cboSSP[2]), static_cast<QWidget*>(lblSSP[3]),
          static_cast<QWidget*>(lblSSP[4]), static_cast<QWidget*>(lblSSP[5]), static_cast<QWidget*>(lblSSP[7]),
          static_cast<QWidget*>(hsbSSP)})
        w->setEnabled(enabled);
}

void FrmLayerSymbol::fillFontBox() {
    cboSSP[1]->clear();
    cboSSP[1]->addItems(ui::dialogs().screenFonts());
}

void FrmLayerSymbol::fillCharacterBox() {
    cboSSP[2]->clear();
    // The box takes the chosen font so that its entries draw as that font's glyphs.
    cboSSP[2]->setFont(QFont(cboSSP[1]->currentText()));
    // The empty entry stands for code 0, so each item's index equals its character code; for
    // example, code 65 is at index 65.
    cboSSP[2]->addItem(QString());
    for (int code = 1; code <= 255; ++code) cboSSP[2]->addItem(QString(QChar(code)));
    // No character is selected until the user picks one, so Apply reads empty text until then.
    cboSSP[2]->setCurrentIndex(-1);
}

void FrmLayerSymbol::InitSingleSymbol() {
    cboSSP[0]->clear();
    const int kind = singleSymbolKind();
    if (kind >= 0) {
        const Look& look = lookOf(kind);
        showSingleSymbolLook(kind);
        txtSSP[0]->setText(look.defaultSize);
        cboSSP[0]->addItems(*look.styles);
        picSSP[0]->setColor(look.defaultColor);
        if (kind == map::moFillSymbol) picSSP[1]->setColor(map::moBlack);
        cboSSP[0]->setCurrentIndex(look.defaultStyle);
        // setCurrentIndex does not emit activated, so the click is run here to set the TrueType
        // controls for the default style.
        cboSSP_Click(0);
        if (kind == map::moPointSymbol) {
            // When the value is already 0, setValue emits nothing, so the label is set explicitly
            // below.
            hsbSSP->setValue(0);
            lblSSP[7]->setText(QStringLiteral("0"));
            setTrueTypeControlsEnabled(false);
        }
        if (kind == map::moFillSymbol) chkSSP->setChecked(true);
    }
    // Apply and OK are enabled even when the shape gives no kind.
    cmdApply->setEnabled(true);
    cmdOK->setEnabled(true);
}

void FrmLayerSymbol::PopulateExistingSingleSymbol() {
    cboSSP[0]->clear();
    const int kind = singleSymbolKind();
    if (kind < 0) return;
    // A non-negative kind means EditLayer is set, so Symbol() is read only for a layer that
    // exists.
    const map::Symbol& symbol = *EditLayer->Symbol();
    showSingleSymbolLook(kind);
    const double size = RoundHalfEven(symbol.Size);
    // The size is rounded half to even, so 2.5 shows as "2". A fill of size 0 shows "1", the fill
    // default.
    txtSSP[0]->setText(kind == map::moFillSymbol && size == 0 ? QStringLiteral("1") : QString::number(size, 'f', 0));
    cboSSP[0]->addItems(*lookOf(kind).styles);
    picSSP[0]->setColor(symbol.Color);
    if (kind == map::moFillSymbol) picSSP[1]->setColor(symbol.OutlineColor);
    // A stored style past the list shows as the last entry rather than none.
    cboSSP[0]->setCurrentIndex(std::clamp(symbol.Style, 0, cboSSP[0]->count() - 1));
    cboSSP_Click(0);
    if (kind == map::moFillSymbol) chkSSP->setChecked(symbol.Outline);
    if (kind != map::moPointSymbol) return;
    // A rotation the panel never writes (below 0 or above 360) is held at the scroll bar's ends.
    const int shown = static_cast<int>(std::clamp(std::round(shownRotation(symbol.Rotation)), 0.0, 360.0));
    hsbSSP->setValue(shown);
    lblSSP[7]->setText(QString::number(shown));
    if (symbol.Style == map::moTrueTypeMarker) {
        setTrueTypeControlsEnabled(true);
        fillFontBox();
        // The match is exact and case-sensitive. A font that is not listed gets index -1, and its
        // name is typed into the editable box so that Apply reads it back.
        const int font =
            cboSSP[1]->findText(QString::fromStdString(symbol.Font.Name), Qt::MatchExactly | Qt::MatchCaseSensitive);
        cboSSP[1]->setCurrentIndex(font);
        if (font < 0) cboSSP[1]->setEditText(QString::fromStdString(symbol.Font.Name));
        fillCharacterBox();
        // The character's index equals its code because entry 0 is the empty one.
        if (symbol.CharacterIndex >= 0 && symbol.CharacterIndex <= 255)
            cboSSP[2]->setCurrentIndex(symbol.CharacterIndex);
    }
}

void FrmLayerSymbol::cboSSP_Click(int Index) {
    if (Index == 0) {
        // The check compares text, so typing the TrueType name also turns the TrueType controls
        // on.
        if (cboSSP[0]->currentText() == MarkerStyleNames[map::moTrueTypeMarker]) {
            setTrueTypeControlsEnabled(true);
            fillFontBox();
            // The first font is selected, and its characters are built through the Index 1 branch.
            cboSSP[1]->setCurrentIndex(cboSSP[1]->count() > 0 ? 0 : -1);
            cboSSP_Click(1);
        } else {
            // Leaving the TrueType style empties the font and character boxes.
            cboSSP[1]->clear();
            cboSSP[2]->clear();
            setTrueTypeControlsEnabled(false);
        }
    } else if (Index == 1) {
        fillCharacterBox();
    }
}

void FrmLayerSymbol::hsbSSP_Change() { lblSSP[7]->setText(QString::number(hsbSSP->value())); }

void FrmLayerSymbol::picSSP_Click(int Index) {
    // The dialog opens on the colour it held last (any panel's). Cancel leaves
    // the box as it was: it must not take that colour, often black.
    if (cdlgLayerProp.ShowColor()) picSSP[static_cast<size_t>(Index)]->setColor(cdlgLayerProp.Color);
}

void FrmLayerSymbol::ApplySingleSymbol() {
    map::Symbol& symbol = *EditLayer->Symbol();
    // The name and the null renderer are set before the kind check, so they take effect for every
    // shape.
    EditLayer->Name = txtLayerName->text().toStdString();
    EditLayer->setRenderer(nullptr);
    const int kind = singleSymbolKind();
    if (kind < 0) return;
    symbol.Color = picSSP[0]->color();
    const int previousStyle = symbol.Style;
    // A style typed over the box that names none keeps the symbol's style.
    if (cboSSP[0]->currentIndex() >= 0 && cboSSP[0]->currentText() == cboSSP[0]->itemText(cboSSP[0]->currentIndex()))
        symbol.Style = cboSSP[0]->currentIndex();
    if (kind == map::moPointSymbol) {
        // Worked example: a bar at 90 stores 270. A bar at 0 stores 0, not 360.
        symbol.Rotation = hsbSSP->value() == 0 ? 0 : 360 - hsbSSP->value();
        symbol.Size = sizeFromText(txtSSP[0]->text(), 5);
        if (symbol.Style == map::moTrueTypeMarker) {
            // A TrueType marker draws only its character: until one is chosen
            // (none, or the empty entry of code 0) the symbol keeps the marker
            // it had, its style, font and character, or the layer would vanish.
            const QString character = cboSSP[2]->currentText();
            if (character.isEmpty()) {
                symbol.Style = previousStyle;
            } else {
                symbol.Font.Name = cboSSP[1]->currentText().toStdString();
                // Items 1 to 255 hold QChar(code), so the first character's unicode value gives
                // back the chosen code.
                symbol.CharacterIndex = character.at(0).unicode();
            }
        }
    } else if (kind == map::moLineSymbol) {
        symbol.Size = sizeFromText(txtSSP[0]->text(), 1);
    } else {
        // The outline colour is read before the check; an unchecked box replaces it with the fill
        // colour below.
        symbol.OutlineColor = picSSP[1]->color();
        symbol.Size = sizeFromText(txtSSP[0]->text(), 1);
        if (chkSSP->isChecked()) {
            symbol.Outline = true;
        } else {
            symbol.OutlineColor = symbol.Color;
            symbol.Outline = false;
        }
    }
}

}  // namespace land::symbology
