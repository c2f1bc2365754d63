// Tab 5: classes of the features' Z values.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "common/map/data/map_layer.h"
#include "common/map/draw/z_renderer.h"
#include "symbology/dialog_widgets.h"
#include "symbology/frm_layer_symbol.h"
#include "symbology/panel_helpers.h"
#include "symbology/symbology_math.h"

namespace land::symbology {

// Builds tab 5 on `page`. The legend frame gets one hidden colour box and label as the template
// row that PreviewRows keeps, and a message label at the same spot as that row. Beside the frame
// go the class count, the calculation type, the two ramp ends and the Reset Legend button.
void FrmLayerSymbol::buildElevationPanel(QWidget* page) {
    fraZR = new QGroupBox(page);
    placeOnTab(fraZR, 240, 360, 3015, 3855);
    picZRlegend = {new ColorBox(fraZR)};
    placeTwips(picZRlegend[0], 120, 200, 250, 200);
    lblZRlegend = {new QLabel(QStringLiteral("Legend label"), fraZR)};
    placeTwips(lblZRlegend[0], 480, 200, 2415, 195);
    picZRlegend[0]->hide();
    lblZRlegend[0]->hide();
    zrMessage = previewMessage(fraZR, 120, 200, 2775);
    const char* captions[] = {"Classes:", "Calculation Type:", "Color ramp:", "Start:", "End:"};
    for (size_t i = 0; i < lblZR.size(); ++i) lblZR[i] = new QLabel(QString::fromLatin1(captions[i]), page);
    placeOnTab(lblZR[0], 3480, 600, 660, 225);
    placeOnTab(lblZR[1], 3480, 1380, 1335, 225);
    placeOnTab(lblZR[2], 3960, 2280, 855, 255);
    placeOnTab(lblZR[3], 3720, 2640, 495, 255);
    placeOnTab(lblZR[4], 3720, 3000, 495, 255);
    cboZRclasses = new QComboBox(page);
    // The list holds "2" to "20", so index 0 means two classes. No entry is chosen at first, which
    // makes a build ask for a count.
    for (int n = 2; n <= 20; ++n) cboZRclasses->addItem(QString::number(n));
    cboZRclasses->setCurrentIndex(-1);
    placeOnTab(cboZRclasses, 3480, 840, 2010, 315);
    cboZRType = new QComboBox(page);
    cboZRType->addItems(
        {QStringLiteral("Maximum Value"), QStringLiteral("Minimum Value"), QStringLiteral("Mean Value")});
    cboZRType->setCurrentIndex(-1);
    placeOnTab(cboZRType, 3480, 1590, 2010, 315);
    // By the ColorBox encoding, the ramp starts at red 255, green 192, blue 192 and ends at red
    // 128, green 0, blue 0.
    picZRramp[0] = new ColorBox(page, 0xC0C0FF);
    placeOnTab(picZRramp[0], 4320, 2640, 615, 255);
    picZRramp[1] = new ColorBox(page, 0x000080);
    placeOnTab(picZRramp[1], 4320, 3000, 615, 255);
    cmdZR = new QPushButton(QStringLiteral("Reset Legend"), page);
    placeOnTab(cmdZR, 3840, 3360, 1215, 375);
    connect(cmdZR, &QPushButton::clicked, this, [this] { cmdZR_Click(); });
}

void FrmLayerSymbol::InitZRenderer() {
    // The preview is left empty and Apply and OK are disabled, so nothing from this tab can be
    // applied until Reset Legend builds a drawing.
    PreviewRows{picZRlegend, lblZRlegend}.clear();
    zrMessage->hide();
    cmdApply->setEnabled(false);
    cmdOK->setEnabled(false);
}

void FrmLayerSymbol::cmdZR_Click() {
    // A build that made nothing has disabled Apply and OK.
    if (!CreateZRenderer()) return;
    cmdApply->setEnabled(true);
    cmdOK->setEnabled(true);
}

bool FrmLayerSymbol::CreateZRenderer() {
    // With no layer, or with count text that gives no number of at least 2, it returns false
    // without a message, and zRenderer and the preview stay as they were.
    if (!EditLayer) return false;
    if (cboZRclasses->currentIndex() < 0) {
        zRenderer = nullptr;
        showNoBuild({picZRlegend, lblZRlegend}, zrMessage, QStringLiteral("Choose the number of classes."));
        return false;
    }
    const auto classes = classCountFromText(cboZRclasses->currentText().toStdString());
    if (!classes || *classes < 2) return false;
    const double floor = EditLayer->Extent().Floor;
    PreviewRows{picZRlegend, lblZRlegend}.removeAboveTemplate();
    zRenderer = std::make_shared<map::ZRenderer>();
    // n classes need n - 1 limits. For example, 5 classes make 4 breaks from elevationBreaks,
    // starting at the layer's floor, and the preview then shows 5 rows for symbols 0 to 4.
    zRenderer->setBreakCount(*classes - 1);
    const auto breaks = elevationBreaks(floor, *classes - 1);
    for (size_t i = 0; i < breaks.size(); ++i) zRenderer->setBreak(static_cast<int>(i), breaks[i]);
    // The ramp colours are read from the two boxes at build time, so a changed ramp box only takes
    // effect with another Reset Legend.
    zRenderer->RampColors(picZRramp[0]->color(), picZRramp[1]->color());
    buildZRPreview(false);
    return true;
}

void FrmLayerSymbol::buildZRPreview(bool loaded) {
    const map::ZRenderer& r = *zRenderer;
    zrMessage->hide();
    // The preview has room for kMaxPreviewRows rows, one more than the breaks shown. With more
    // breaks, the last row starts at the last shown limit and later limits are not listed.
    const int breaks = std::min(r.BreakCount(), kMaxPreviewRows - 1);
    auto b = [&r](int i) { return QString::fromStdString(formatLimit(r.Break(i))); };
    PreviewRows rows{picZRlegend, lblZRlegend};
    // The build and the load word their first and last rows apart.
    const QString first = breaks == 0 ? QStringLiteral("All values")
                                      : (loaded ? QStringLiteral("Less than ") : QStringLiteral("Less Than ")) + b(0);
    // With 4 breaks the rows read "Less Than b0", "b0 - b1", "b1 - b2", "b2 - b3" and "Greater
    // Than b3". With no breaks there is one "All values" row.
    rows.showFirst(r.Symbol(0).Color, first);
    // The loaded preview's last row shows the last limit, as the build's does.
    for (int i = 1; i <= breaks; ++i)
        rows.add(r.Symbol(i).Color,
                 i < breaks ? b(i - 1) + QStringLiteral(" - ") + b(i)
                            : (loaded ? QStringLiteral(">= ") : QStringLiteral("Greater Than ")) + b(i - 1));
}

void FrmLayerSymbol::ApplyZRenderer() {
    // Without a build or a loaded drawing there is nothing to write, and the layer keeps its
    // renderer.
    if (!zRenderer) return;
    zRenderer->SymbolType = rendererSymbolType(*EditLayer);
    EditLayer->setRenderer(zRenderer);
}

void FrmLayerSymbol::PopulateExistingZR() {
    // The layer's own renderer becomes zRenderer, so Apply without a new build writes that same
    // object back with only its symbol type set.
    zRenderer = std::dynamic_pointer_cast<map::ZRenderer>(EditLayer->Renderer());
    if (!zRenderer) return;
    // A count the list lacks selects no entry; the entries stay for a later reset.
    cboZRclasses->setCurrentIndex(cboZRclasses->findText(QString::number(zRenderer->BreakCount() + 1)));
    const int calculation = zRenderer->ValueCalculation;
    // ValueCalculation 0, 1 and 2 select Maximum, Minimum and Mean by list position; any other
    // value selects no entry.
    cboZRType->setCurrentIndex(calculation >= 0 && calculation < cboZRType->count() ? calculation : -1);
    picZRramp[0]->setColor(zRenderer->Symbol(0).Color);
    // The ramp boxes take the colours of the first and last classes, which are symbol 0 and symbol
    // BreakCount.
    picZRramp[1]->setColor(zRenderer->Symbol(zRenderer->BreakCount()).Color);
    PopulateExistingZRlegend();
}

void FrmLayerSymbol::PopulateExistingZRlegend() {
    // Form_Load sets FirstPreview and this method clears it, so only the first call after a load
    // draws the loaded legend; later calls leave the preview as it is.
    if (!FirstPreview) return;
    zRenderer = std::dynamic_pointer_cast<map::ZRenderer>(EditLayer->Renderer());
    if (!zRenderer) return;
    PreviewRows{picZRlegend, lblZRlegend}.removeAboveTemplate();
    buildZRPreview(true);
    FirstPreview = false;
}

}  // namespace land::symbology
