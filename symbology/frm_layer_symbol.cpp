// The dialog's shell: the window, its load, the tab change and the buttons.
// The panels are in the files named after them.

#include "symbology/frm_layer_symbol.h"

#include <QDir>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "common/map/draw/class_breaks_renderer.h"
#include "common/map/draw/label_placer.h"
#include "common/map/draw/label_renderer.h"
#include "common/map/data/map_layer.h"
#include "common/map/draw/value_map_renderer.h"
#include "common/map/draw/z_renderer.h"
#include "common/ui/tcvn_text.h"
#include "common/ui/twips.h"
#include "symbology/dialog_widgets.h"
#include "symbology/panel_helpers.h"

namespace land::symbology {

const QStringList MarkerStyleNames = {QStringLiteral("Circle marker"), QStringLiteral("Square marker"),
                                      QStringLiteral("Triangle marker"), QStringLiteral("Cross marker"),
                                      QStringLiteral("TrueType marker")};
const QStringList LineStyleNames = {QStringLiteral("Solid line"), QStringLiteral("Dash line"),
                                    QStringLiteral("Dot line"), QStringLiteral("Dash dot line"),
                                    QStringLiteral("Dash dot dot line")};
const QStringList FillStyleNames = {
    QStringLiteral("Solid fill"),    QStringLiteral("Transparent fill"),    QStringLiteral("Horizontal fill"),
    QStringLiteral("Vertical fill"), QStringLiteral("Upward diagonal"),     QStringLiteral("Downward diagonal"),
    QStringLiteral("Cross fill"),    QStringLiteral("Diagonal cross fill"), QStringLiteral("Light gray fill"),
    QStringLiteral("Gray fill"),     QStringLiteral("Dark gray fill")};

namespace {

// One description per tab, in LayerPropTab order, so the selected tab number indexes it directly.
const std::array<QString, 6> kPanelDescriptions = {
    QStringLiteral("The Single Symbol classification displays all the features in a layer with the same symbol."),
    QStringLiteral("The Unique Values classification displays features by applying a symbol to each unique value for a "
                   "specified field."),
    QStringLiteral("The Class Breaks classification applies symbols to a set of discrete values."),
    QStringLiteral("The Standard Labels classification draws text for a specified field."),
    QStringLiteral("The No Overlapping Labels classication draws text for a specified field and attempts to resolve "
                   "overlapping and crowding of labels."),
    QStringLiteral("The Elevation classification draws features according to their Z values, if the data supports it."),
};

// The tab that shows a drawing of this kind (a layer without renderer, or
// with a kind no panel handles, starts on tab 0).
int tabOfRenderer(const map::Renderer* renderer) {
    // The tests run in this order and the first match wins, so a renderer of more than one of
    // these kinds gets the earliest tab.
    if (dynamic_cast<const map::ValueMapRenderer*>(renderer)) return kTabUniqueValues;
    if (dynamic_cast<const map::ClassBreaksRenderer*>(renderer)) return kTabClasses;
    if (dynamic_cast<const map::LabelRenderer*>(renderer)) return kTabStdLabels;
    if (dynamic_cast<const map::LabelPlacer*>(renderer)) return kTabAdvLabels;
    if (dynamic_cast<const map::ZRenderer*>(renderer)) return kTabElevation;
    return kTabSingle;
}

}  // namespace

// Builds the shell and all six panels on the pages of the tab control. Nothing is read from a
// layer until Form_Load.
FrmLayerSymbol::FrmLayerSymbol(LayerSymbolHost host, LayerSymbolVariant variant, QWidget* parent)
    : QDialog(parent), m_host(std::move(host)), m_variant(std::move(variant)) {
    setWindowTitle(QStringLiteral("Layer Symbol Properties"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The window's twips were laid out for an 8-point dialog font.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    buildShell();
    buildSingleSymbolPanel(sstLayerProp->page(kTabSingle));
    buildUniqueValuesPanel(sstLayerProp->page(kTabUniqueValues));
    buildClassBreaksPanel(sstLayerProp->page(kTabClasses));
    buildStdLabelsPanel(sstLayerProp->page(kTabStdLabels));
    buildAdvLabelsPanel(sstLayerProp->page(kTabAdvLabels));
    buildElevationPanel(sstLayerProp->page(kTabElevation));
}

FrmLayerSymbol::~FrmLayerSymbol() = default;

void FrmLayerSymbol::buildShell() {
    // The window cannot be resized, so the twips positions given to its controls stay valid.
    setFixedSize(ui::toPixels(5850), ui::toPixels(7170));
    Label1 = new QLabel(QStringLiteral("Layer name:"), this);
    placeTwips(Label1, 120, 120, 975, 255);
    txtLayerName = new QLineEdit(this);
    placeTwips(txtLayerName, 1200, 80, 3495, 285);
    lblPanelDesc = new QLabel(kPanelDescriptions[0], this);
    lblPanelDesc->setWordWrap(true);
    placeTwips(lblPanelDesc, 120, 480, 5535, 495);
    sstLayerProp =
        new TabControl(this, std::vector<QString>(m_variant.tabCaptions.begin(), m_variant.tabCaptions.end()));
    placeTwips(sstLayerProp, 0, 1200, 5775, 4335);
    // The tab control is made with tab 1 selected.
    sstLayerProp->setTab(kTabUniqueValues);
    // The handler is assigned after the first setTab, so selecting tab 1 during construction runs
    // no tab change.
    sstLayerProp->onClick = [this](int previous) { sstLayerProp_Click(previous); };
    picLayerProp = new QLabel(this);
    picLayerProp->setScaledContents(true);
    const TwipsRect& pic = m_variant.picture;
    // The picture's place comes from the variant, not from fixed twips.
    placeTwips(picLayerProp, pic.left(), pic.top(), pic.width(), pic.height());
    Line1 = new QFrame(this);
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    placeTwips(Line1, 0, 5640, 5850, 30);
    cmdApply = new QPushButton(QStringLiteral("Apply"), this);
    placeTwips(cmdApply, 4680, 5760, 1095, 375);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    placeTwips(cmdCancel, 4680, 6240, 1095, 375);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    placeTwips(cmdOK, 4680, 6720, 1095, 375);
    // None of the three buttons is made a default button by focus, so Enter in a box does not
    // press Apply, OK or Cancel.
    cmdOK->setAutoDefault(false);
    cmdApply->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);
    connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void FrmLayerSymbol::Form_Load() {
    // Top right corner of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().right() - frameGeometry().width() + 1, screen->availableGeometry().top());

    // The mask colour (white by the ColorBox encoding) and text colour 0 are set again on every
    // load, before any layer is read.
    NolMaskColor = 0xFFFFFF;
    NolTextColor = 0;
    const QString picture = m_host.programFolder + QStringLiteral("/bitmaps/class.png");
    // A missing picture leaves the box empty.
    if (QFile::exists(picture)) picLayerProp->setPixmap(QPixmap(picture));

    // activeLayer is optional in the host; without it, or when it gives null, there is no layer to
    // edit.
    EditLayer = m_host.activeLayer ? m_host.activeLayer() : nullptr;
    if (!EditLayer) {
        // Nothing to edit: the dialog shows its empty tabs and applies nothing.
        setWindowTitle(QStringLiteral("Layer Symbol Properties"));
        cmdApply->setEnabled(false);
        cmdOK->setEnabled(false);
        return;
    }
    LayerRecords = EditLayer->Records();
    // With a layer, the table description is always set, to an empty one when the layer has no
    // records, so the panels can dereference it.
    LayerTableDesc = LayerRecords ? std::optional(LayerRecords->TableDesc()) : std::optional(map::TableDesc({}));

    const QString name = QString::fromStdString(EditLayer->Name);
    setWindowTitle(QStringLiteral("Symbol properties for the ") + name.toUpper() + QStringLiteral(" layer."));
    PanelDescriptions = kPanelDescriptions;
    txtLayerName->setText(name);
    FirstPreview = true;

    // A null renderer also maps to tab 0.
    const int startTab = tabOfRenderer(EditLayer->Renderer().get());
    // A change of tab here runs the tab change as a user's would.
    sstLayerProp->setTab(startTab);
    // The tab is kTabAdvLabels only when the cast to LabelPlacer in tabOfRenderer succeeded, so
    // the static cast here meets a LabelPlacer.
    if (startTab == kTabAdvLabels)
        NolMaskColor = std::static_pointer_cast<map::LabelPlacer>(EditLayer->Renderer())->MaskColor;
    lblPanelDesc->setText(PanelDescriptions[static_cast<size_t>(startTab)]);
    // setTab runs the tab handler only when the tab changes, and the control starts on tab 1. A
    // layer with a unique-values drawing is therefore loaded only by this switch, while other tabs
    // are loaded both by the handler and here.
    switch (startTab) {
    case kTabSingle: PopulateExistingSingleSymbol(); break;
    case kTabUniqueValues: PopulateExistingUV(); break;
    case kTabClasses: PopulateExistingCB(); break;
    case kTabStdLabels: PopulateExistingSL(); break;
    case kTabAdvLabels: PopulateExistingNOL(); break;
    case kTabElevation: PopulateExistingZR(); break;
    default: break;
    }
    const std::string& tag = EditLayer->Tag;
    // Only a Tag containing "[SDEZ]" or "[SHAPEFILZ]" keeps the elevation tab usable. The tab is
    // disabled after it was selected, so a layer with an elevation drawing without either mark
    // opens on tab 5 greyed.
    if (tag.find("[SDEZ]") == std::string::npos && tag.find("[SHAPEFILZ]") == std::string::npos)
        sstLayerProp->setTabEnabled(kTabElevation, false);
}

void FrmLayerSymbol::sstLayerProp_Click(int PreviousTab) {
    const int tab = sstLayerProp->Tab();
    // The description follows the tab even without a layer.
    lblPanelDesc->setText(kPanelDescriptions[static_cast<size_t>(tab)]);
    // The panel methods read EditLayer and LayerTableDesc, which Form_Load sets only when there is
    // a layer.
    if (!EditLayer) return;
    const map::Renderer* renderer = EditLayer->Renderer().get();
    // Leaving the class breaks tab while the layer holds a unique-values drawing leaves the new
    // tab's controls as they were.
    if (PreviousTab == kTabClasses && dynamic_cast<const map::ValueMapRenderer*>(renderer)) return;
    // For tab 0, its own kind is no renderer at all; for the other tabs, it is a renderer that
    // tabOfRenderer maps to that tab. For example, a layer with an elevation drawing loads it on
    // tab 5, but the class breaks panel resets on tab 2.
    const bool ownKind = tab == kTabSingle ? renderer == nullptr : tabOfRenderer(renderer) == tab && renderer;
    switch (tab) {
    case kTabSingle: ownKind ? PopulateExistingSingleSymbol() : InitSingleSymbol(); break;
    case kTabUniqueValues: ownKind ? PopulateExistingUV() : InitUVRenderer(); break;
    case kTabClasses: ownKind ? PopulateExistingCB() : InitCBRenderer(); break;
    case kTabStdLabels: ownKind ? PopulateExistingSL() : InitSLRenderer(); break;
    case kTabAdvLabels: ownKind ? PopulateExistingNOL() : InitNOLRenderer(); break;
    case kTabElevation: ownKind ? PopulateExistingZR() : InitZRenderer(); break;
    default: break;
    }
}

void FrmLayerSymbol::cmdApply_Click() {
    if (!EditLayer) return;
    // The selected tab decides which drawing is written, even when that tab is disabled.
    switch (sstLayerProp->Tab()) {
    case kTabSingle: ApplySingleSymbol(); break;
    case kTabUniqueValues: ApplyUVRenderer(); break;
    case kTabClasses: ApplyCBRenderer(); break;
    case kTabStdLabels: ApplySLRenderer(); break;
    case kTabAdvLabels: ApplyNOLRenderer(); break;
    case kTabElevation: ApplyZRenderer(); break;
    default: break;
    }
    // The name box is written to the layer on every Apply, whatever the panel did.
    EditLayer->Name = txtLayerName->text().toStdString();
    // Each host callback runs only if the host supplied one.
    if (m_host.loadLegend) m_host.loadLegend();
    if (m_host.refreshMap) m_host.refreshMap();
}

void FrmLayerSymbol::showNoBuild(PreviewRows rows, QLabel* message, const QString& why) {
    rows.clear();
    message->setText(why);
    message->show();
    cmdApply->setEnabled(false);
    cmdOK->setEnabled(false);
}

void FrmLayerSymbol::cmdOK_Click() {
    // OK closes after Apply whether or not the panel wrote a drawing.
    cmdApply_Click();
    close();
}

void FrmLayerSymbol::cmdCancel_Click() { close(); }

}  // namespace land::symbology
