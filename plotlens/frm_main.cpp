/*
 * The viewer's main window holds a map, a legend beside it with a splitter between them, a display
 * toolbar and a graphics toolbar, menus, a two-panel status bar and the map-tip controls. The
 * constructor builds and wires everything, then runs Form_Load, which may first block in the modal
 * intro. Toolbar clicks and View menu items go through doTask, which dispatches on the button key.
 * A mouse-down on the map then acts on whichever checkable button is pressed. Shared state
 * includes g_ActiveLayer, set by doTask, the legend and the legend editor, and CurrentTask, the
 * last key, which restores the pointer after each tracking-layer draw. LabelTexts and LabelPoints
 * are parallel lists of labels drawn over the map.
 */
#include "plotlens/frm_main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <map>

#include "common/layer_tag.h"
#include "common/map/data/data_connection.h"
#include "common/map/widgets/legend.h"
#include "common/map/widgets/map.h"
#include "common/tcvn.h"
#include "common/ui/dialogs.h"
#include "common/ui/error_text.h"
#include "common/ui/tcvn_text.h"
#include "common/ui/twips.h"
#include "common/windows/frm_identify.h"
#include "common/windows/map_tools.h"
#include "common/windows/splitter.h"
#include "plotlens/frm_intro.h"
#include "plotlens/frm_map_properties.h"
#include "plotlens/map_tip.h"
#include "plotlens/program_folder.h"
#include "plotlens/viewer_logic.h"
#include "symbology/frm_layer_symbol.h"

namespace land::lens {

using ui::toPixels;
using ui::toTwips;

namespace {

// key is both an action's text and its lookup key in m_buttons. group makes the action checkable
// and exclusive within its bar's action group.
struct Button {
    const char* key;
    const char* tip;
    const char* picture;
    bool group;
};

// barDisplay, left to right; a null key is the separator.
const Button kDisplayButtons[] = {
    {"Print", "Print Map", "print.png", false},
    {nullptr, nullptr, nullptr, false},
    {"Map Properties", "Map Properties", "properties.png", false},
    {"Find", "Find", "find.png", false},
    {"Address matching", "Address Matching", "address.png", false},
    {"Full extent", "Full Map Extent", "fullextent.png", false},
    {"Layer extent", "Active Layer Extent", "layerextent.png", false},
    {"Zoom in", "Zoom In", "zoomin.png", true},
    {"Zoom out", "Zoom Out", "zoomout.png", true},
    {"Pan", "Pan", "pan.png", true},
    {"Identify", "Identify", "identify.png", true},
    {"Spatial Select", "Spatial Select", "spatialselect.png", true},
    {"Graphics", "Graphics", "graphics.png", true},
};

// All six graphics tools are checkable and are never routed to doTask. mapDisp_MouseDown reads
// which of them is checked.
const Button kGraphicsButtons[] = {
    {"Add text", "Add text", "addtext.png", true},
    {"Add point", "Add point", "addpoint.png", true},
    {"Add line", "Add line", "addline.png", true},
    {"Add rectangle", "Add rectangle", "addrectangle.png", true},
    {"Add polygon", "Add polygon", "addpolygon.png", true},
    {"Add ellipse", "Add ellipse", "addellipse.png", true},
};

// Turns the UTF-8 literals of the tables and menus into QString.
QString u(const char* text) { return QString::fromUtf8(text); }

// A double-click on the legend adds a hint line after this text, while the legend editor shows it
// alone.
const QString kImageLayerMessage = QStringLiteral("Sorry, you cannot set properties for an image layer.");

}  // namespace

// Order matters here. The map and legend must exist before the splitter that takes both, and the
// status bar must exist before m_setWaitNote and the panels that live in it.
FrmMain::FrmMain(bool showIntro, QWidget* parent) : QMainWindow(parent), m_showIntro(showIntro) {
    setWindowTitle(QStringLiteral("KoRAD View Application"));
    // The default ends the event loop with code 0. It is a member, so the exit can be replaced.
    endProgram = [] { QCoreApplication::exit(0); };
    m_client = new QWidget(this);
    setCentralWidget(m_client);

    mapDisp = new map::Map(m_client);
    legMapDisp = new map::Legend(m_client);
    buildToolbars(programFile(QStringLiteral("bitmaps")));
    buildMenus();
    picSplitter = new windows::Splitter(m_client, this, legMapDisp, mapDisp);

    sbrStatus = new QStatusBar(m_client);
    sbrStatus->setSizeGripEnabled(false);
    // the intro, shown from About and standing in front, says the note too
    m_setWaitNote = std::make_unique<windows::SetWaitNote>(sbrStatus, [this](const QString& note) {
        if (FrmIntro* intro = frmIntro.get()) intro->showWaitNote(note);
    });
    // Panel 1 shows the scale (updateScale) and panel 2 the pointer's map coordinates
    // (mapDisp_MouseMove). setPanel numbers them from 1.
    for (int i = 0; i < 2; ++i) {
        m_panels[i] = new QLabel(sbrStatus);
        m_panels[i]->setTextFormat(Qt::PlainText);
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setMinimumWidth(toPixels(2300));
        sbrStatus->addWidget(m_panels[i]);
    }
    buildMapTips();

    // The design places; Form_Resize sets the rest.
    legMapDisp->setGeometry(0, toPixels(480), toPixels(2400), toPixels(5535));
    picSplitter->setGeometry(toPixels(2400), toPixels(480), toPixels(100), toPixels(5535));
    mapDisp->setGeometry(toPixels(2520), toPixels(480), toPixels(6855), toPixels(5535));
    // The designed size leaves out the menu bar, so its height is added.
    resize(toPixels(9405), toPixels(6495) + menuBar()->sizeHint().height());

    connect(legMapDisp, &map::Legend::LayerDblClick, this, [this](int index) { legMapDisp_LayerDblClick(index); });
    connect(legMapDisp, &map::Legend::LegendChange, this, [this] { legMapDisp_AfterSetLayerVisible(); });
    connect(mapDisp, &map::Map::MouseDown, this,
            [this](int b, int s, double x, double y) { mapDisp_MouseDown(b, s, x, y); });
    connect(mapDisp, &map::Map::MouseMove, this,
            [this](int b, int s, double x, double y) { mapDisp_MouseMove(b, s, x, y); });
    connect(mapDisp, &map::Map::BeforeLayerDraw, this, [this](int index) { mapDisp_BeforeLayerDraw(index); });
    connect(mapDisp, &map::Map::AfterTrackingLayerDraw, this, [this] { mapDisp_AfterTrackingLayerDraw(); });
    connect(mapDisp, &map::Map::DragOverFiles, this,
            [this](const QStringList& f, bool& accept) { mapDisp_DragOverFiles(f, accept); });
    connect(mapDisp, &map::Map::DragDropFiles, this,
            [this](const QStringList& f, double x, double y) { mapDisp_DragDropFiles(f, x, y); });
    // Form_Load runs last, once every widget and connection exists, because it may block in the
    // intro's exec.
    Form_Load();
}

FrmMain::~FrmMain() { unloadOtherWindows(); }

void FrmMain::buildToolbars(const QString& bitmaps) {
    // The lambda is generic, so it takes both button tables. A null key adds a separator. Every
    // other entry becomes an action keyed in m_buttons, and a grouped one joins the bar's
    // exclusive group.
    const auto build = [this, &bitmaps](QToolBar* bar, QActionGroup* group, const auto& buttons) {
        bar->setIconSize(QSize(20, 20));
        bar->setMovable(false);
        for (const Button& b : buttons) {
            if (!b.key) {
                bar->addSeparator();
                continue;
            }
            const QString key = QString::fromUtf8(b.key);
            QAction* action = bar->addAction(QIcon(bitmaps + QLatin1Char('/') + QLatin1String(b.picture)), key);
            action->setToolTip(u(b.tip));
            action->setCheckable(b.group);
            if (b.group) group->addAction(action);
            m_buttons.insert(key, action);
        }
    };
    barDisplay = new QToolBar(m_client);
    m_displayGroup = new QActionGroup(this);
    build(barDisplay, m_displayGroup, kDisplayButtons);
    // Only display buttons are connected to barDisplay_ButtonClick. A graphics button changes only
    // its checked state.
    for (const Button& b : kDisplayButtons) {
        if (!b.key) continue;
        const QString key = QString::fromUtf8(b.key);
        connect(m_buttons.value(key), &QAction::triggered, this, [this, key] { barDisplay_ButtonClick(key); });
    }
    barGraphics = new QToolBar(m_client);
    m_graphicsGroup = new QActionGroup(this);
    build(barGraphics, m_graphicsGroup, kGraphicsButtons);
    // barGraphics starts at 4800 twips. Form_Load hides it, and doTask moves it beside barDisplay
    // when Graphics is chosen.
    barDisplay->setGeometry(0, 0, toPixels(9405), toPixels(390));
    barGraphics->setGeometry(toPixels(4800), 0, toPixels(2205), toPixels(390));
}

void FrmMain::buildMenus() {
    // The lambda binds each menu action to a member handler through a pointer to member.
    const auto item = [this](QMenu* menu, const char* caption, void (FrmMain::*handler)()) {
        QAction* action = menu->addAction(u(caption));
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    item(mnuFile, "E&xit", &FrmMain::mnuFile_Exit_Click);
    mnuView = menuBar()->addMenu(QStringLiteral("&View"));
    item(mnuView, "&Map Properties...", &FrmMain::mnuView_MapProperties_Click);
    mnuView->addSeparator();
    item(mnuView, "&Full Extent", &FrmMain::mnuView_FullExtent_Click);
    item(mnuView, "Zoom &In", &FrmMain::mnuView_ZoomIn_Click);
    item(mnuView, "Zoom &Out", &FrmMain::mnuView_ZoomOut_Click);
    item(mnuView, "&Pan", &FrmMain::mnuView_Pan_Click);
    mnuView->addSeparator();
    item(mnuView, "I&dentify", &FrmMain::mnuView_Identify_Click);
    mnuLayers = menuBar()->addMenu(QStringLiteral("&Layers"));
    item(mnuLayers, "&Add Layer...", &FrmMain::mnuAddLayer_Click);
    item(mnuLayers, "&Remove Active Layer", &FrmMain::mnuRemoveLayer_Click);
    item(mnuLayers, "Remove All Layers", &FrmMain::mnuRemoveAllLayers_Click);
    item(mnuLayers, "&Legend Editor...", &FrmMain::mnuLegendEditor_Click);
    mnuLayers->addSeparator();
    item(mnuLayers, "&Check Overlap Parcel...", &FrmMain::mnuOverlapParcel_Click);
    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    item(mnuHelp, "&About...", &FrmMain::mnuHelp_About_Click);
    item(mnuHelp, "Which is active?", &FrmMain::mnuActive_Click);
}

void FrmMain::buildMapTips() {
    chkTipLayer = new QCheckBox(QStringLiteral("MapTips"), m_client);
    chkTipLayer->setGeometry(toPixels(4800), toPixels(6240), std::max(toPixels(975), chkTipLayer->sizeHint().width()),
                             toPixels(255));
    cboTipLayer = new QComboBox(m_client);
    cboTipLayer->setGeometry(toPixels(5760), toPixels(6180), toPixels(1275), toPixels(315));
    cboTipField = new QComboBox(m_client);
    cboTipField->setGeometry(toPixels(7020), toPixels(6180), toPixels(1275), toPixels(315));
    picMapTip = new QFrame(m_client);
    picMapTip->setFrameShape(QFrame::Box);
    picMapTip->setAutoFillBackground(true);
    QPalette tip = picMapTip->palette();
    tip.setColor(QPalette::Window, QColor(255, 255, 225));
    picMapTip->setPalette(tip);
    picMapTip->setGeometry(toPixels(7200), toPixels(5280), toPixels(1215), toPixels(855));
    lblMapTip = new QLabel(picMapTip);
    // A .dbf value is shown as it is, never as markup.
    lblMapTip->setTextFormat(Qt::PlainText);
    // The label sits 3 and 2 pixels inside the box frame. showMapTip sets its size again for each
    // tip.
    lblMapTip->setGeometry(3, 2, picMapTip->width() - 6, picMapTip->height() - 4);
    picMapTip->hide();
    tmrMapTip = new QTimer(this);
    connect(chkTipLayer, &QCheckBox::clicked, this, [this] { chkTipLayer_Click(); });
    // activated is emitted only on a user's choice, so refreshMapTips calls cboTipLayer_Click
    // itself after it sets the index from code.
    connect(cboTipLayer, &QComboBox::activated, this, [this] { cboTipLayer_Click(); });
}

// The panel number is 1-based: panel 1 is m_panels[0].
void FrmMain::setPanel(int panel, const QString& text) { m_panels[panel - 1]->setText(text); }
QString FrmMain::panelText(int panel) const { return m_panels[panel - 1]->text(); }
// A hidden tip box reads as no text, whatever the label still holds.
QString FrmMain::mapTipText() const { return picMapTip->isVisible() ? lblMapTip->text() : QString(); }

// An unknown key, or a button that is not checked, reads as not pressed.
bool FrmMain::buttonPressed(const QString& key) const {
    const QAction* action = m_buttons.value(key);
    return action && action->isChecked();
}

// Only checkable actions are pressed. In an exclusive group, pressing one unchecks the others.
void FrmMain::pressButton(const QString& key) {
    if (QAction* action = m_buttons.value(key); action && action->isCheckable()) action->setChecked(true);
}

// ---- window events ----

void FrmMain::Form_Load() {
    // takeJustLoaded holds only right after a fresh load, so the intro's Form_Load runs once per
    // load before the modal showing.
    if (m_showIntro) {
        FrmIntro& intro = frmIntro.load();
        if (frmIntro.takeJustLoaded()) intro.Form_Load();
        intro.exec();
    }
    move(0, 0);
    barGraphics->hide();
    strMapUnits = "Unknown";
    auto& tracking = mapDisp->TrackingLayer();
    // The indices match mapDisp_MouseDown. Symbol 0 is for points, 1 for lines, and 2 is an
    // unfilled red outline for rectangles, polygons and ellipses.
    tracking.setSymbolCount(3);
    tracking.Symbol(0).SymbolType = map::moPointSymbol;
    tracking.Symbol(0).Style = map::moTriangleMarker;
    tracking.Symbol(0).Color = map::moRed;
    tracking.Symbol(0).Size = 4;
    tracking.Symbol(1).SymbolType = map::moLineSymbol;
    tracking.Symbol(1).Style = map::moSolidLine;
    tracking.Symbol(1).Color = map::moRed;
    tracking.Symbol(1).Size = 2;
    tracking.Symbol(2).SymbolType = map::moFillSymbol;
    tracking.Symbol(2).Style = map::moTransparentFill;
    tracking.Symbol(2).OutlineColor = map::moRed;
    tracking.Symbol(2).Size = 2;
    // The map covers the tip box until map tips are ticked.
    picMapTip->raise();
    lblMapTip->raise();
    // The widget raised last ends on top, so the map, raised after the legend, ends in front of
    // the tip box.
    legMapDisp->raise();
    mapDisp->raise();
    // The legend is bound to the map before it loads its entries from the map's layers.
    legMapDisp->BindMap(mapDisp);
    legMapDisp->LoadLegend(true);
    legMapDisp->InitLegend();
    legMapDisp->setLayerChecked(0, true);
    // An empty task makes pointerForTask pick the pointer for no tool.
    CurrentTask.clear();
}

// Any resize, by the user or by the window system, lays the controls out again.
void FrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

// The layout is worked out in twips. Example: a client 9405 by 6015 twips with the map's left at
// 2520 gives a map height of 6015 − 910 = 5105 and a map width of 9405 − 60 − 2520 = 6825. The
// guards keep these sizes from becoming zero or negative.
void FrmMain::Form_Resize() {
    const int innerWidth = toTwips(m_client->width());
    const int innerHeight = toTwips(m_client->height());
    const int left = toTwips(mapDisp->x());
    mapDisp->move(mapDisp->x(), toPixels(480));
    if (innerHeight > 910) {
        mapDisp->resize(mapDisp->width(), toPixels(innerHeight - 480 - 30 - 400));
        picSplitter->setGeometry(picSplitter->x(), toPixels(480), picSplitter->width(), mapDisp->height());
    }
    if (innerWidth > left + 60) mapDisp->resize(toPixels(innerWidth - 60 - left), mapDisp->height());
    // The legend and the splitter follow the map's height, which keeps the three aligned.
    legMapDisp->setGeometry(legMapDisp->x(), toPixels(480), legMapDisp->width(), mapDisp->height());

    // The map-tip controls keep their distance from the window's outer right
    // and bottom edges: the client area with the frame the window was
    // designed with (a title bar, a menu bar, borders), so that they sit in
    // the strip at the bottom right whatever frame the window system draws.
    constexpr int kFrameWidth = 120, kFrameHeight = 720;
    // Example: a client of 9405 by 6015 gives W = 9525 and H = 6735, so the tick box lands at
    // (4725, 5760) twips.
    const int H = innerHeight + kFrameHeight, W = innerWidth + kFrameWidth;
    chkTipLayer->move(toPixels(W - 4800), toPixels(H - 975));
    cboTipLayer->move(toPixels(W - 3840), toPixels(H - 1035));
    cboTipField->move(toPixels(W - 2580), toPixels(H - 1035));
    // The status bar is 375 twips high at the bottom. The combos end at the client's bottom edge
    // (H − 1035 + 315 = innerHeight), so they overlap it, and they are raised to stay in front.
    sbrStatus->setGeometry(0, m_client->height() - toPixels(375), m_client->width(), toPixels(375));
    for (QWidget* w :
         {static_cast<QWidget*>(chkTipLayer), static_cast<QWidget*>(cboTipLayer), static_cast<QWidget*>(cboTipField)})
        w->raise();
}

// The key is stored even when doTask returns early, for instance Layer extent with no active
// layer.
void FrmMain::barDisplay_ButtonClick(const QString& key) {
    doTask(key);
    CurrentTask = key;
}

// The double-clicked layer becomes the active layer, not the legend's own active one. An image
// layer gets a message instead of the symbol dialog.
void FrmMain::legMapDisp_LayerDblClick(int index) {
    g_ActiveLayer = mapDisp->Layers().Item(index);
    if (!g_ActiveLayer) return;
    if (g_ActiveLayer->LayerType() == map::moImageLayer) {
        ui::MsgBox(kImageLayerMessage + QStringLiteral("\r\nTry setting properties for a layer with vector data."),
                   ui::vbOKOnly);
        return;
    }
    showLayerSymbol();
}

void FrmMain::legMapDisp_AfterSetLayerVisible() { mapDisp->Refresh(); }

// The host's callbacks reach back into this window, so the dialog sees changes to g_ActiveLayer
// and can reload the legend and redraw the map.
void FrmMain::showLayerSymbol() {
    symbology::LayerSymbolHost host;
    host.activeLayer = [this] { return g_ActiveLayer; };
    host.loadLegend = [this] { legMapDisp->LoadLegend(); };
    host.refreshMap = [this] { mapDisp->Refresh(); };
    host.programFolder = programFolder();
    // Loaded anew at every showing, modal: the main window waits until it closes.
    symbology::FrmLayerSymbol dialog(std::move(host), symbology::LayerSymbolVariant::plotlens(), this);
    dialog.Form_Load();
    dialog.exec();
}

// ---- doTask ----

void FrmMain::doTask(const QString& buttonKey) {
    // Any task closes a visible Identify window first.
    if (const QWidget* identify = frmIdentify.get(); identify && identify->isVisible()) frmIdentify.unload();
    const int active = legMapDisp->ActiveLayerIndex();
    // With no layers, or no active legend entry (−1), the active layer is null.
    g_ActiveLayer = mapDisp->Layers().Count() > 0 && active >= 0 ? mapDisp->Layers().Item(active) : nullptr;

    // −1 leaves the map's mouse pointer as it is. Only the tool keys and Graphics change it.
    int pointer = -1;
    if (buttonKey == QLatin1String("Map Properties")) {
        // The properties window is modeless. Its Form_Load runs only when it was freshly loaded.
        FrmMapProperties& properties = frmMapProperties.load(*this);
        if (frmMapProperties.takeJustLoaded()) properties.Form_Load();
        properties.show();
        properties.raise();
    } else if (buttonKey == QLatin1String("Full extent")) {
        mapDisp->setExtent(mapDisp->FullExtent());
    } else if (buttonKey == QLatin1String("Layer extent")) {
        if (!g_ActiveLayer) {
            ui::MsgBox(QStringLiteral("No active layers."), ui::vbCritical | ui::vbOKOnly);
            return;
        }
        mapDisp->setExtent(g_ActiveLayer->Extent());
    } else if (buttonKey == QLatin1String("Graphics")) {
        barGraphics->show();
        // Beside the navigation buttons, wide enough for its own six.
        barGraphics->setGeometry(barDisplay->x() + barDisplay->sizeHint().width(), barGraphics->y(),
                                 barGraphics->sizeHint().width(), barGraphics->height());
        barGraphics->raise();
        barGraphics->update();
        pointer = map::moCross;
    } else if (buttonKey == QLatin1String("Zoom in") || buttonKey == QLatin1String("Zoom out") ||
               buttonKey == QLatin1String("Pan") || buttonKey == QLatin1String("Identify")) {
        // Hiding the graphics bar stops mapDisp_MouseDown from adding shapes, because that step
        // runs only while the bar is visible.
        if (barGraphics->isVisible()) barGraphics->hide();
        pointer = pointerForTask(buttonKey.toStdString());
    } else if (buttonKey == QLatin1String("About")) {
        FrmIntro& intro = frmIntro.load();
        if (frmIntro.takeJustLoaded()) intro.Form_Load();
        intro.show();
    }
    if (pointer >= 0) mapDisp->setMousePointer(pointer);
}

// ---- menus ----

void FrmMain::mnuFile_Exit_Click() { endProgram(); }

// The base handler runs first. The other windows are then unloaded, and the program ends through
// endProgram.
void FrmMain::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // The program ends with its main window, the other windows with it.
    unloadOtherWindows();
    endProgram();
}

void FrmMain::unloadOtherWindows() {
    frmIdentify.unload();
    frmMapProperties.unload();
    frmIntro.unload();
}

void FrmMain::mnuView_MapProperties_Click() { doTask(QStringLiteral("Map Properties")); }
void FrmMain::mnuView_FullExtent_Click() { doTask(QStringLiteral("Full extent")); }

// Each View tool item checks the matching toolbar button first, so that buttonPressed sees it at
// the next mouse-down, and then runs the task.
void FrmMain::mnuView_ZoomIn_Click() {
    pressButton(QStringLiteral("Zoom in"));
    doTask(QStringLiteral("Zoom in"));
}

void FrmMain::mnuView_ZoomOut_Click() {
    pressButton(QStringLiteral("Zoom out"));
    doTask(QStringLiteral("Zoom out"));
}

void FrmMain::mnuView_Pan_Click() {
    pressButton(QStringLiteral("Pan"));
    doTask(QStringLiteral("Pan"));
}

void FrmMain::mnuView_Identify_Click() {
    pressButton(QStringLiteral("Identify"));
    doTask(QStringLiteral("Identify"));
}

void FrmMain::mnuHelp_About_Click() { doTask(QStringLiteral("About")); }
void FrmMain::mnuActive_Click() {}

// The overlap check shows only this fixed message.
void FrmMain::mnuOverlapParcel_Click() { ui::MsgBox(QStringLiteral("Loi so lieu"), ui::vbOKOnly); }

// ---- layers ----

void FrmMain::mnuAddLayer_Click() {
    // The map-tip lists are rebuilt after an add only while map tips are ticked.
    AddFile();
    if (chkTipLayer->checkState() == Qt::Checked) refreshMapTips();
}

// A cancelled dialog, an empty file title or a path that parseChosenPath rejects adds nothing. The
// legend is reloaded whenever a .shp was chosen, even when opening it failed.
void FrmMain::AddFile() {
    CommonDialog1.Filter = QStringLiteral("ESRI Shapefiles (*.shp) |*.shp");
    CommonDialog1.DialogTitle = QStringLiteral("Select file for new layer");
    if (!CommonDialog1.ShowOpen()) return;
    if (CommonDialog1.FileTitle.isEmpty()) return;
    const auto chosen = parseChosenPath(CommonDialog1.FileName.toStdString());
    if (!chosen) return;
    if (chosen->extension == "shp") {
        std::string name = CommonDialog1.FileTitle.toStdString();
        addShapefileLayer(chosen->folder, name);
    }
    legMapDisp->LoadLegend();
}

// name comes in as the file title and is cut by leftOfDelimiter at "."; the caller's string
// changes too. A failed connection returns without a message.
void FrmMain::addShapefileLayer(const std::string& folder, std::string& name) {
    map::DataConnection connection;
    connection.Database = folder;
    if (!connection.Connect()) return;
    name = leftOfDelimiter(name, ".");
    auto dataset = connection.FindGeoDataset(name);
    // a window closed while the opening waited for another program closes without a word
    if (!dataset && connection.lastFailure().kind() == ErrorKind::Cancelled) return;
    if (!dataset) {
        ui::MsgBox(windows::openingErrorText(QString::fromStdString(name), ui::errorText(connection.lastFailure())),
                   ui::vbCritical | ui::vbOKOnly);
        return;
    }
    auto layer = std::make_shared<map::MapLayer>(dataset);
    // A file title is not TCVN3 data: the layer is named as the file system spells it.
    layer->Name = name;
    // The tag records the shape kind (with or without Z), the folder, kSeparatorOpenedOnly and the
    // layer's name.
    layer->Tag = makeLayerTag(shapefileKind(dataset->HasZ()), connection.Database, kSeparatorOpenedOnly, layer->Name);
    mapDisp->Layers().Add(layer);
    // The opening note is shown only when it has text.
    if (const QString note = ui::openingNoteText(dataset->openingNote(), dataset->path()); !note.isEmpty())
        ui::MsgBox(note, ui::vbInformation | ui::vbOKOnly);
}

void FrmMain::mapDisp_DragOverFiles(const QStringList& files, bool& accept) {
    // Any non-empty list is accepted. Each file is checked only at the drop.
    if (!files.isEmpty()) accept = true;
}

void FrmMain::mapDisp_DragDropFiles(const QStringList& files, double, double) {
    // Each file is looked up in its own folder, one connection per folder.
    std::map<std::string, map::DataConnection> connections;
    QStringList notOpened;
    QStringList reasons;  // why, where the component says
    QStringList notes;    // what the sets opened said (GeoDataset::openingNote)
    for (const QString& file : files) {
        const auto dropped = droppedFile(file.toStdString());
        std::shared_ptr<map::GeoDataset> dataset;
        if (dropped) {
            // try_emplace makes a connection only for the first file from a folder, so each folder
            // is connected once. A folder that fails to connect yields no dataset for any of its
            // files.
            auto [at, made] = connections.try_emplace(dropped->folder);
            if (made) {
                at->second.Database = dropped->folder;
                at->second.Connect();
            }
            if (at->second.Connected()) dataset = at->second.FindGeoDataset(dropped->baseName);
            // closed while the opening waited: the files not yet opened stay unopened, without a word
            if (!dataset && at->second.lastFailure().kind() == ErrorKind::Cancelled) return;
            // A reason is kept only when the connection has an error text. Files that droppedFile
            // rejects are listed without a reason.
            if (!dataset && !at->second.lastError().empty()) reasons << ui::errorText(at->second.lastFailure());
        }
        if (!dataset) {
            notOpened << file;
            continue;
        }
        // Each opened layer is added and the legend reloaded at once.
        mapDisp->Layers().Add(std::make_shared<map::MapLayer>(dataset));
        legMapDisp->LoadLegend();
        if (const QString note = ui::openingNoteText(dataset->openingNote(), dataset->path()); !note.isEmpty())
            notes << note;
    }
    // Regrouping runs only if at least one dropped file gave a folder. The map then goes to its
    // full extent and redraws even if nothing opened.
    if (!connections.empty()) regroupLayers();
    mapDisp->setExtent(mapDisp->FullExtent());
    mapDisp->Refresh();
    if (!notOpened.isEmpty()) {
        // Several files from one unreadable folder give the same reason, so it is listed only
        // once.
        reasons.removeDuplicates();  // a folder that cannot be read, once
        ui::MsgBox(windows::openingErrorText(notOpened.join(QStringLiteral(", ")), reasons.join(QLatin1Char('\n'))),
                   ui::vbCritical | ui::vbOKOnly);
    }
    if (!notes.isEmpty()) ui::MsgBox(notes.join(QLatin1Char('\n')), ui::vbInformation | ui::vbOKOnly);
}

void FrmMain::regroupLayers() {
    // The new order is worked out first, then the map's layers are cleared and added again in that
    // order.
    const auto order = regroupedLayers(mapDisp->Layers());
    mapDisp->Layers().Clear();
    for (const auto& layer : order) mapDisp->Layers().Add(layer);
    // The legend follows the new order, or its entries would name other layers.
    legMapDisp->LoadLegend();
}

void FrmMain::mnuRemoveLayer_Click() {
    const int index = legMapDisp->ActiveLayerIndex();
    // −1 means the legend has no active layer.
    if (index == -1) {
        ui::MsgBox(QStringLiteral("The map has no active layer."), ui::vbCritical | ui::vbOKOnly,
                   QStringLiteral("Stop"));
        return;
    }
    mapDisp->Layers().Remove(index);
    legMapDisp->LoadLegend();
    if (chkTipLayer->checkState() == Qt::Checked) refreshMapTips();
}

void FrmMain::mnuRemoveAllLayers_Click() {
    mapDisp->Layers().Clear();
    // The scale panel is refreshed for an empty map, because no layer draw will update it.
    updateScale();
    legMapDisp->LoadLegend();
    update();
    if (chkTipLayer->checkState() == Qt::Checked) refreshMapTips();
}

void FrmMain::mnuLegendEditor_Click() {
    const int index = legMapDisp->ActiveLayerIndex();
    if (index == -1) {
        ui::MsgBox(QStringLiteral("There is no active layer."), ui::vbCritical | ui::vbOKOnly, QStringLiteral("Stop"));
        return;
    }
    g_ActiveLayer = mapDisp->Layers().Item(index);
    if (!g_ActiveLayer) return;
    if (g_ActiveLayer->LayerType() == map::moImageLayer) {
        ui::MsgBox(kImageLayerMessage, ui::vbCritical | ui::vbOKOnly, QStringLiteral("Stop"));
        return;
    }
    showLayerSymbol();
}

// ---- map tips and scale ----

void FrmMain::refreshMapTips() {
    // The tip shown named a feature of the lists' last layer, which may be gone.
    picMapTip->hide();
    // Image layers carry no fields, so they are left out of the layer list.
    cboTipLayer->clear();
    cboTipField->clear();
    for (const auto& layer : mapDisp->Layers())
        if (layer->LayerType() != map::moImageLayer) cboTipLayer->addItem(QString::fromStdString(layer->Name));
    if (cboTipLayer->count() > 0) {
        // The first layer is selected and its fields are filled in.
        cboTipLayer->setCurrentIndex(0);
        cboTipLayer_Click();
        updateTipField();
    }
}

void FrmMain::cboTipLayer_Click() { updateTipField(); }

// An empty layer name unticks map tips through chkTipLayer_Click. Only long, double and string
// fields are listed. The first string field is preselected, otherwise the first listed field.
// Example: ID (long), AREA (double), NAME (string) gives the list ID, AREA, NAME with NAME chosen.
void FrmMain::updateTipField() {
    cboTipField->clear();
    if (cboTipLayer->currentText().isEmpty()) {
        chkTipLayer->setCheckState(Qt::Unchecked);
        chkTipLayer_Click();
        return;
    }
    // A name no layer carries any more (renamed, or gone at a drop) offers no field.
    const auto layer = mapDisp->Layers().Item(cboTipLayer->currentText().toStdString());
    const auto records = layer ? layer->Records() : nullptr;
    if (!records) return;
    const auto desc = records->TableDesc();
    QString defaultField;
    for (int i = 0; i < desc.FieldCount(); ++i) {
        const int type = desc.FieldType(i);
        if (type != map::moLong && type != map::moDouble && type != map::moString) continue;
        const QString name = QString::fromStdString(desc.FieldName(i));
        cboTipField->addItem(name);
        if (type == map::moString && defaultField.isEmpty()) defaultField = name;
    }
    if (!defaultField.isEmpty())
        cboTipField->setCurrentText(defaultField);
    else if (cboTipField->count() > 0)
        cboTipField->setCurrentIndex(0);
}

void FrmMain::updateMapTipLayer() {}

// An empty map unticks the box and clears the tip controls. Ticked rebuilds the lists and brings
// the tip box forward, and unticked clears them and hides the box. Other states change nothing.
void FrmMain::chkTipLayer_Click() {
    if (mapDisp->Layers().Count() == 0) {
        chkTipLayer->setCheckState(Qt::Unchecked);
        cboTipLayer->clear();
        cboTipField->clear();
        picMapTip->hide();
        return;
    }
    switch (chkTipLayer->checkState()) {
    case Qt::Checked:
        refreshMapTips();
        picMapTip->raise();
        lblMapTip->raise();
        break;
    case Qt::Unchecked:
        cboTipLayer->clear();
        cboTipField->clear();
        picMapTip->lower();
        picMapTip->hide();
        break;
    default: break;
    }
}

void FrmMain::showMapTip(double x, double y) {
    std::optional<std::string> text;
    // A value is sought only while map tips are ticked and a field is chosen. The search tolerance
    // is 3 pixels, taken in twips and turned into a map distance.
    if (chkTipLayer->checkState() == Qt::Checked && !cboTipField->currentText().isEmpty()) {
        if (const auto layer = mapDisp->Layers().Item(cboTipLayer->currentText().toStdString()))
            text = mapTipValue(*layer, cboTipField->currentText().toStdString(), mapDisp->ToMapPoint(x, y),
                               mapDisp->ToMapDistance(3 * ui::TwipsPerPixelX()));
    }
    // Nothing found, or an empty value, hides the tip.
    if (!text || text->empty()) {
        picMapTip->hide();
        return;
    }
    // The stored value is turned into Unicode with ui::fromTcvn before it is shown.
    lblMapTip->setText(ui::fromTcvn(*text));
    // The 8 by 6 pixels of padding match the label's inset of 4 and 3 pixels on each side.
    const QSize size = lblMapTip->sizeHint() + QSize(8, 6);
    // x and y are map-widget twips. The tip's corner goes 12 pixels right and 16 below the
    // pointer, in the window's coordinates.
    QPoint at =
        mapDisp->geometry().topLeft() + QPoint(toPixels(static_cast<int>(x)) + 12, toPixels(static_cast<int>(y)) + 16);
    // Kept inside the map, left or above the pointer near its far edges.
    if (at.x() + size.width() > mapDisp->geometry().right()) at.rx() -= size.width() + 16;
    if (at.y() + size.height() > mapDisp->geometry().bottom()) at.ry() -= size.height() + 24;
    picMapTip->setGeometry(QRect(at, size));
    lblMapTip->setGeometry(4, 3, size.width() - 8, size.height() - 6);
    picMapTip->show();
    picMapTip->raise();
}

void FrmMain::mapDisp_BeforeLayerDraw(int index) {
    // The hourglass shows while layers draw, and mapDisp_AfterTrackingLayerDraw sets the pointer
    // back. The scale is refreshed once, as the last layer starts to draw.
    mapDisp->setMousePointer(map::moHourglass);
    if (index == mapDisp->Layers().Count() - 1) updateScale();
}

void FrmMain::updateScale() {
    // The scale comes from the layer count, the map units, the extent's width in map units and the
    // map's width in twips.
    setPanel(1,
             scaleText(mapDisp->Layers().Count(), strMapUnits, mapDisp->Extent().Width(), toTwips(mapDisp->width())));
}

// ---- the mouse on the map ----

void FrmMain::mapDisp_MouseDown(int, int, double x, double y) {
    // The first pressed tool decides the action. Zoom out doubles the extent around the click: a
    // 100 by 50 extent clicked at (500, 300) becomes Left 400, Right 600, Bottom 250, Top 350.
    if (buttonPressed(QStringLiteral("Zoom in"))) {
        if (auto r = mapDisp->TrackRectangle()) mapDisp->setExtent(*r);
    } else if (buttonPressed(QStringLiteral("Zoom out"))) {
        const map::Point p = mapDisp->ToMapPoint(x, y);
        map::Rectangle r = mapDisp->Extent();
        const double w = r.Width(), h = r.Height();
        r.Right = p.X + w;
        r.Left = p.X - w;
        r.Top = p.Y + h;
        r.Bottom = p.Y - h;
        mapDisp->setExtent(r);
    } else if (buttonPressed(QStringLiteral("Pan"))) {
        mapDisp->Pan();
    } else if (buttonPressed(QStringLiteral("Identify"))) {
        // The Identify window is loaded once and reused. Its Form_Load runs only after a fresh
        // load, and each click identifies at the new point.
        windows::FrmIdentify& identify = frmIdentify.load(mapDisp, this, windows::viewerIdentifyForm());
        if (frmIdentify.takeJustLoaded()) identify.Form_Load();
        identify.Identify(x, y);
        identify.raise();
    }

    // The graphics tools work only while their bar is shown. Lines use symbol 1 and closed shapes
    // symbol 2. A tracking that returns nothing adds no event, but the layer still redraws.
    if (barGraphics->isVisible()) {
        auto& tracking = mapDisp->TrackingLayer();
        tracking.setSymbolCount(3);
        std::optional<map::Shape> shape;
        int symbol = 0;
        if (buttonPressed(QStringLiteral("Add text"))) {
            const QString answer = ui::InputBox(QStringLiteral("Enter text label"));
            // The label is stored as TCVN3 text. Index i of LabelTexts pairs with index i of
            // LabelPoints.
            LabelTexts.push_back(ui::toTcvn(answer));
            LabelPoints.push_back(mapDisp->ToMapPoint(x, y));
        } else if (buttonPressed(QStringLiteral("Add point"))) {
            shape = map::Shape(mapDisp->ToMapPoint(x, y));
        } else if (buttonPressed(QStringLiteral("Add line"))) {
            if (auto line = mapDisp->TrackLine()) shape = map::Shape(*line);
            symbol = 1;
        } else if (buttonPressed(QStringLiteral("Add rectangle"))) {
            if (auto r = mapDisp->TrackRectangle()) shape = map::Shape(*r);
            symbol = 2;
        } else if (buttonPressed(QStringLiteral("Add polygon"))) {
            if (auto polygon = mapDisp->TrackPolygon()) shape = map::Shape(*polygon);
            symbol = 2;
        } else if (buttonPressed(QStringLiteral("Add ellipse"))) {
            if (auto ellipse = mapDisp->TrackEllipse()) shape = map::Shape(*ellipse);
            symbol = 2;
        }
        if (shape) tracking.AddEvent(*shape, symbol);
        tracking.Refresh(true);
    }
}

void FrmMain::mapDisp_AfterTrackingLayerDraw() {
    // The labels are drawn again each time the tracking layer draws. The pointer for CurrentTask
    // then replaces the hourglass set in mapDisp_BeforeLayerDraw.
    const size_t count = LabelTexts.size();
    for (size_t i = 0; i < count; ++i) mapDisp->DrawText(LabelTexts[i], LabelPoints[i], LabelSymbol);
    mapDisp->setMousePointer(pointerForTask(CurrentTask.toStdString()));
}

void FrmMain::mapDisp_MouseMove(int, int, double x, double y) {
    // Every move updates the coordinates panel and the map tip.
    const map::Point p = mapDisp->ToMapPoint(x, y);
    setPanel(2, coordinatesText(p.X, p.Y));
    showMapTip(x, y);
}

}  // namespace land::lens
