/*
 * Builds and runs the program's main window: a toolbar of map tools, menus, a legend and map
 * separated by a splitter, and a four-panel status bar. Opening a file makes it a map layer or a
 * check-only layer, refills the layer box and legend, and enables Utilities. Closing layers clears
 * the selection, error shape and identify results that might refer to them. Toolbar keys set
 * CurrentTask; mouse-down dispatches on the checked tool, and the after-draw event restores the
 * pointer and draws the selection, labels and error parcels. The identify, symbol, overlay and
 * conversion windows are unloaded when this window closes.
 */
#include "landdesk/workspace/frm_main.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "common/layer_tag.h"
#include "common/map/widgets/legend.h"
#include "common/map/widgets/map.h"
#include "common/ui/busy_pointer.h"
#include "common/ui/dialogs.h"
#include "common/ui/error_text.h"
#include "common/ui/twips.h"
#include "common/values.h"
#include "common/windows/frm_identify.h"
#include "common/windows/map_tools.h"
#include "common/windows/splitter.h"
#include "landdesk/conversion/conversion_forms.h"
#include "landdesk/checks/connection_module.h"
#include "landdesk/checks/database_check.h"
#include "landdesk/checks/file_helpers.h"
#include "landdesk/workspace/forms.h"
#include "landdesk/workspace/frm_create_korad_map.h"
#include "landdesk/workspace/frm_land_use.h"
#include "landdesk/workspace/frm_overlay.h"
#include "landdesk/workspace/layer_opening.h"
#include "landdesk/workspace/main_module.h"
#include "landdesk/workspace/parcel_drawing.h"
#include "symbology/frm_layer_symbol.h"

namespace land::desk {

using ui::toPixels;
using ui::toTwips;
using windows::Bounds;
using windows::coordinateText;
using windows::FrmIdentify;
using windows::openingErrorText;
using windows::pointerForTask;
using windows::rotateBanner;
using windows::Splitter;
using windows::zoomOutExtent;

namespace {

// The banner of status panel 1.
const char* const kBanner = "Landdesk - hệ thống quản lý bản đồ địa chính và hiện trạng sử dụng đất cấp xã          ";

// Toolbar buttons in order. Each key serves as the action's text and as the task name matched in
// doTask and MapMain_MouseDown. Each picture is a file in the bitmaps folder.
const struct {
    const char* key;
    const char* tooltip;
    const char* picture;
} kButtons[] = {
    {"Selection", "Lựa chọn đối tượng", "selection.png"},
    {"Find", "Tìm kiếm đối tượng", "find.png"},
    {"Identify", "Thông tin thuộc tính thửa", "identify.png"},
    {"Pan", "Di chuyển màn hình hiển thị bản đồ", "pan.png"},
    {"Full Extent", "Thu gọn hiển thị bản đồ về màn hình", "fullextent.png"},
    {"Zoom in", "Phóng to bản đồ", "zoomin.png"},
    {"Zoom out", "Thu nhỏ bản đồ", "zoomout.png"},
};

// Turns this file's UTF-8 literals, which hold non-ASCII text, into QString.
QString u(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// The toolbar and menus are built before the connects below, which use cbolayer and Check1.
// Form_Load runs last, once Timer1, the legend and the map exist.
FrmMain::FrmMain(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Landdesk"));
    m_client = new QWidget(this);
    setCentralWidget(m_client);

    MapMain = new map::Map(m_client);
    legendMain = new map::Legend(m_client);
    cboClose = new QComboBox(m_client);  // present on the window, used by no code
    cboClose->addItem(QStringLiteral("Combo1"));
    cboClose->hide();

    // The bitmaps folder is looked up without regard to case inside the program folder. Until
    // Form_Load stores that folder, this falls back to programFolder().
    const QString bitmaps = QString::fromStdString(
        findNoCase(Main().ProgramFolder.empty() ? programFolder() : Main().ProgramFolder, "bitmaps"));
    buildToolbar(bitmaps);
    buildMenus();

    // The splitter is given the legend and the map it sits between.
    PicSplitter = new Splitter(m_client, this, legendMain, MapMain);
    StatusBar1 = new QStatusBar(m_client);
    StatusBar1->setSizeGripEnabled(false);
    m_setWaitNote = std::make_unique<windows::SetWaitNote>(StatusBar1);
    // setPanel and panelText number the panels 1 to 4, stored at indexes 0 to 3. Only the last
    // panel gets a stretch factor, 1.
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(StatusBar1);
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        StatusBar1->addWidget(m_panels[i], i == 3 ? 1 : 0);
    }
    // The coordinate panels keep their width; in a narrow window the banner
    // and the open file's panel give way (a label's text would otherwise hold
    // its panel at the text's width, and the bar would lay panels over each
    // other).
    m_panels[0]->setMaximumWidth(240);
    m_panels[0]->setMinimumWidth(1);
    m_panels[0]->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Panels 2 and 3 hold the X and Y readouts from MapMain_MouseMove, so they keep a fixed width.
    m_panels[1]->setFixedWidth(130);
    m_panels[2]->setFixedWidth(130);
    m_panels[3]->setMinimumWidth(1);
    m_panels[3]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setPanel(1, u(kBanner));
    setPanel(2, QStringLiteral("X:"));
    setPanel(3, QStringLiteral("Y:"));
    Timer1 = new QTimer(this);

    // Design places; Form_Resize sets the rest.
    legendMain->setGeometry(toPixels(120), toPixels(480), toPixels(2880), 400);
    PicSplitter->setGeometry(toPixels(120 + 2880), toPixels(480), toPixels(60), 400);
    MapMain->setGeometry(toPixels(120 + 2880 + 60), toPixels(480), 600, 400);
    resize(960, 680);

    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(cbolayer, &QComboBox::activated, this, [this] { cbolayer_Click(); });
    connect(Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });
    connect(legendMain, &map::Legend::LayerDblClick, this, [this](int index) { legendMain_LayerDblClick(index); });
    connect(legendMain, &map::Legend::LegendChange, this, [this] { legendMain_LegendChange(); });
    connect(MapMain, &map::Map::MouseDown, this,
            [this](int b, int s, double x, double y) { MapMain_MouseDown(b, s, x, y); });
    connect(MapMain, &map::Map::MouseMove, this,
            [this](int b, int s, double x, double y) { MapMain_MouseMove(b, s, x, y); });
    connect(MapMain, &map::Map::BeforeLayerDraw, this, [this](int) { MapMain_BeforeLayerDraw(); });
    connect(MapMain, &map::Map::AfterTrackingLayerDraw, this, [this] { MapMain_AfterTrackingLayerDraw(); });
    // Form_Load runs inside the constructor, so the database is opened and the banner timer starts
    // as soon as the window is built.
    Form_Load();
}

FrmMain::~FrmMain() = default;

void FrmMain::buildToolbar(const QString& bitmaps) {
    Toolbar1 = new QToolBar(m_client);
    Toolbar1->setIconSize(QSize(24, 24));
    for (const auto& b : kButtons) {
        QAction* action = Toolbar1->addAction(QIcon(bitmaps + "/" + b.picture), QString::fromUtf8(b.key));
        action->setToolTip(u(b.tooltip));
        // Every button is checkable. doTask then keeps at most one tool checked and unchecks the
        // one-shot buttons.
        action->setCheckable(true);
        const QString key = QString::fromUtf8(b.key);
        // The key is captured by value, so each action reports its own key.
        connect(action, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        m_buttons.insert(key, action);
    }
    Toolbar1->addSeparator();
    Check1 = new QCheckBox(QStringLiteral("Draw Label"), Toolbar1);
    Toolbar1->addWidget(Check1);
    cbolayer = new QComboBox(Toolbar1);
    cbolayer->setEditable(true);
    // A typed name chooses nothing and joins no list: entries stay the map's layers.
    cbolayer->setInsertPolicy(QComboBox::NoInsert);
    // The edit text is only an initial prompt. While the box has no entries, layerBoxIndex gives
    // -1 for it.
    cbolayer->setEditText(QStringLiteral("AcriveLayer"));
    cbolayer->setMinimumWidth(180);
    Toolbar1->addWidget(cbolayer);
    ChkLoi = new QCheckBox(QStringLiteral("Err. Message"), Toolbar1);
    Toolbar1->addWidget(ChkLoi);
}

void FrmMain::buildMenus() {
    // Each menu action calls the given member through a pointer-to-member captured by value.
    const auto item = [this](QMenu* menu, const char* caption, void (FrmMain::*handler)()) {
        QAction* action = menu->addAction(u(caption));
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuOpen = item(mnuFile, "&OpenFile", &FrmMain::mnuOpen_Click);
    mnuClose = item(mnuFile, "&Close Active Layer", &FrmMain::mnuClose_Click);
    mnuCloseAll = item(mnuFile, "Close All Layer", &FrmMain::mnuCloseAll_Click);
    mnuExit = item(mnuFile, "&Exit", &FrmMain::mnuExit_Click);
    mnuUtilities = menuBar()->addMenu(QStringLiteral("&Utilities"));
    mnuDup = item(mnuUtilities, "Check DATABASE", &FrmMain::mnuDup_Click);
    mnuFeature = item(mnuUtilities, "Check Feature", &FrmMain::mnuFeature_Click);
    mnuOverlay = item(mnuUtilities, "Check Overlay", &FrmMain::mnuOverlay_Click);
    mnuTool = menuBar()->addMenu(QStringLiteral("&Tools"));
    mnuExport = item(mnuTool, "Export Map", &FrmMain::mnuExport_Click);
    mnulandusemap = item(mnuTool, "Land Use Map", &FrmMain::mnulandusemap_Click);
    mnuImportMOREN = item(mnuTool, "Import MOREN2KORAD", &FrmMain::mnuImportMOREN_Click);
    mnuCreateKORADMap = item(mnuTool, "Create KORADMap", &FrmMain::mnuCreateKORADMap_Click);
    About = menuBar()->addAction(QStringLiteral("&About"));
    connect(About, &QAction::triggered, this, [this] { About_Click(); });
}

// Takes a 1-based panel number, from 1 to 4.
void FrmMain::setPanel(int panel, const QString& text) { m_panels[panel - 1]->setText(text); }
QString FrmMain::panelText(int panel) const { return m_panels[panel - 1]->text(); }
// A key not on the toolbar gives a null action from value(), which counts as not pressed.
bool FrmMain::buttonPressed(const QString& key) const {
    return m_buttons.value(key) && m_buttons.value(key)->isChecked();
}

// ---- window events ----

void FrmMain::Form_Load() {
    // Utilities stays disabled until showOpened runs for the first opened layer.
    mnuUtilities->setEnabled(false);
    mnuUtilities->menuAction()->setEnabled(false);
    MainModule& state = Main();
    if (state.ProgramFolder.empty()) state.ProgramFolder = programFolder();
    // The database path is data/Data.mdb under the program folder, with each part matched without
    // regard to case.
    state.DatabasePath = findNoCase(findNoCase(state.ProgramFolder, "data"), "Data.mdb");
    // Only the land-use colouring needs this database: the program starts
    // without it, and the colouring reports the closed connection.
    if (auto opened = OpenMdbConnection(state.DatabasePath); !opened)
        qWarning("Landdesk: %s: %s", state.DatabasePath.c_str(), opened.error().c_str());
    legendMain->raise();
    legendMain->BindMap(MapMain);
    legendMain->InitLegend();
    // Every 100 ms, Timer1_Timer rotates the banner in panel 1.
    Timer1->setInterval(100);
    Timer1->start();
}

void FrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

// Sizes are worked in twips: a toolbar 480 high at the top, a status bar 400 high at the bottom,
// and a 60-twip right margin for the map.
void FrmMain::Form_Resize() {
    const int innerWidth = toTwips(m_client->width());
    const int innerHeight = toTwips(m_client->height());
    Toolbar1->setGeometry(0, 0, m_client->width(), toPixels(480));
    MapMain->move(MapMain->x(), toPixels(480));
    // The map's height changes only when the client is over 910 twips (480 + 30 + 400) high. For
    // example, a 6000-twip client gives a map 6000 - 910 = 5090 twips high. The splitter then
    // takes the same height.
    if (innerHeight > 910) {
        MapMain->resize(MapMain->width(), toPixels(innerHeight - 480 - 30 - 400));
        PicSplitter->setGeometry(PicSplitter->x(), toPixels(480), PicSplitter->width(), MapMain->height());
    }
    // The width changes only while the map's left edge lies more than 60 twips inside the client's
    // right edge.
    if (toTwips(MapMain->x()) + 60 < innerWidth)
        MapMain->resize(toPixels(innerWidth - 60) - MapMain->x(), MapMain->height());
    // The legend always takes the map's height, so it stays level with the map.
    legendMain->setGeometry(legendMain->x(), toPixels(480), legendMain->width(), MapMain->height());
    StatusBar1->setGeometry(0, m_client->height() - toPixels(400), m_client->width(), toPixels(400));
    // Panel 4 stretches over the rest of the bar (the window's width at most).
    MapMain->raise();
    // A resize empties CurrentTask, so the after-draw pointer and selection outline follow no
    // task. Mouse-down still follows the checked toolbar buttons.
    CurrentTask.clear();
}

// Each tick rotates panel 1's current text, so the banner keeps moving by whatever step
// rotateBanner takes.
void FrmMain::Timer1_Timer() { setPanel(1, rotateBanner(panelText(1))); }

// Choosing another layer turns labelling off and redraws, so labels of the previously chosen layer
// disappear.
void FrmMain::cbolayer_Click() {
    // Unticking an unticked box is no change and redraws nothing.
    if (!Check1->isChecked()) return;
    Check1->setChecked(false);
    Check1_Click();
}

// Labels are drawn by the after-draw event over the layers' picture, which
// the box does not change: the map is repainted over its cached layers.
void FrmMain::Check1_Click() { MapMain->TrackingLayer().Refresh(true); }

void FrmMain::legendMain_LayerDblClick(int) {
    // One dialog for the program, modeless and without owner: while it is
    // loaded a double click only shows it again, still on the layer it loaded.
    auto& instance = forms().frmLayerSymbol;
    symbology::LayerSymbolHost host = symbology::LayerSymbolHost::forMap(*MapMain, *legendMain);
    host.landUseData = &Connection().cnData;
    host.programFolder = QString::fromStdString(Main().ProgramFolder);
    symbology::FrmLayerSymbol& dialog = instance.load(std::move(host), symbology::LayerSymbolVariant::landdesk());
    // Form_Load runs only when this load created the dialog.
    if (instance.takeJustLoaded()) dialog.Form_Load();
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

void FrmMain::legendMain_LegendChange() {
    // The map is redrawn for the legend's change before the legend itself is refreshed.
    MapMain->Refresh();
    legendMain->RefreshLegend(0);
}

// ---- menus ----

void FrmMain::mnuOpen_Click() {
    CommonDialog1.Filter = QStringLiteral("ESRI Shapefiles (*.shp) |*.shp|MicroStation File (*.dgn) |*.dgn| ");
    CommonDialog1.DialogTitle = u("Chọn lại File dữ liệu");
    // A cancelled dialog, or a name without a title, ends here and leaves the stored open-file
    // state as it was.
    if (!CommonDialog1.ShowOpen()) return;
    if (CommonDialog1.FileTitle.isEmpty()) return;
    MainModule& state = Main();
    // The trimmed full path and the title are stored before the folder is derived. A path with no
    // derivable folder ends the open with those two already stored.
    state.OpenFilePath = std::string(TrimBlanks(CommonDialog1.FileName.toStdString()));
    state.OpenFileTitle = CommonDialog1.FileTitle.toStdString();
    auto folder = GetFolder(state.OpenFilePath);
    if (!folder) return;
    state.OpenFolder = folder.value();
    // OK adds the layer to the map. Cancel opens it for checking only, without adding it.
    if (ui::MsgBox(u(" Thêm mới một lớp ? "), ui::vbOKCancel) == ui::vbOK)
        AddLayer(state.OpenFolder, state.OpenFileTitle, *MapMain);
    else
        OpenLayerOnly(state.OpenFolder, state.OpenFileTitle, *MapMain);
    refillLayerBox();
    legendMain->LoadLegend();
    legendMain->setLayerChecked(MapMain->Layers().Count(), true);
}

void FrmMain::refillLayerBox() {
    cbolayer->clear();
    for (const auto& layer : MapMain->Layers()) cbolayer->addItem(QString::fromStdString(layer->Name));
}

void FrmMain::AddLayer(const std::string& folder, const std::string& title, map::Map& map) {
    OpenedLayer opened = openMapLayer(folder, title);
    // On failure nothing is added, and reportNotOpened decides whether a message is shown.
    if (!opened.layer) return reportNotOpened(opened, title);
    map.Layers().Add(opened.layer);
    map.Refresh();
    showOpened(*opened.layer);
}

void FrmMain::reportNotOpened(const OpenedLayer& opened, const std::string& title) {
    // A folder that cannot be connected ends quietly; a missing dataset is
    // told, with the reason on a second line; a window closed while the
    // opening waited for another program closes without a word.
    if (opened.outcome == OpenedLayer::NoDataset && opened.failure.kind() != ErrorKind::Cancelled)
        ui::MsgBox(openingErrorText(QString::fromStdString(title), ui::errorText(opened.failure)), ui::vbCritical);
}

void FrmMain::showOpened(const map::MapLayer& layer) {
    mnuUtilities->setEnabled(true);
    mnuUtilities->menuAction()->setEnabled(true);
    // Panel 4 names the layer through shownTag, from its Tag and Name. Reaching here also enables
    // the Utilities menu.
    QString text = u(" File đang mở: ") + QString::fromStdString(shownTag(layer.Tag, layer.Name));
    // what the set opened with (read-only past another user's commit, shapes without records) follows
    if (const auto& dataset = layer.GeoDataset())
        if (const QString note = ui::openingNoteText(dataset->openingNote(), dataset->path()); !note.isEmpty())
            text += QStringLiteral(" — ") + note;
    setPanel(4, text);
}

void FrmMain::OpenLayerOnly(const std::string& folder, const std::string& title, map::Map&) {
    OpenedLayer opened = openCheckLayer(folder, title);
    if (!opened.layer) return reportNotOpened(opened, title);
    // The layer is not added to the map and goes when this ends.
    showOpened(*opened.layer);
}

void FrmMain::openFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        // Paths on a command line may be relative to the current folder.
        const std::string trimmed(TrimBlanks(QFileInfo(path.trimmed()).absoluteFilePath().toStdString()));
        auto folder = GetFolder(trimmed);
        if (!folder) continue;
        // The title is what follows the last slash or backslash. With neither, npos + 1 wraps to 0
        // and the whole path becomes the title.
        const std::string title = trimmed.substr(trimmed.find_last_of("/\\") + 1);
        MainModule& state = Main();
        state.OpenFilePath = trimmed;
        state.OpenFolder = folder.value();
        state.OpenFileTitle = title;
        // Command-line files are always added to the map, without the add-or-check question that
        // OpenFile asks.
        AddLayer(state.OpenFolder, state.OpenFileTitle, *MapMain);
    }
    refillLayerBox();
    legendMain->LoadLegend();
}

// Text typed over the chosen entry counts as no choice (-1), so Close acts only on an entry shown
// as it is. For example, if entry 2 is "roads" but the box reads "road", the result is -1.
int FrmMain::layerBoxIndex() const {
    const int index = cbolayer->currentIndex();
    return index >= 0 && cbolayer->currentText() == cbolayer->itemText(index) ? index : -1;
}

void FrmMain::mnuClose_Click() {
    const int index = layerBoxIndex();
    // Close needs a chosen entry whose layer the map still holds. Otherwise only the message
    // appears.
    if (cbolayer->count() < 1 || cbolayer->currentText().isEmpty() || !MapMain->Layers().Item(index)) {
        ui::MsgBox(u("Chưa chọn lớp hiện thời"));
        return;
    }
    MapMain->Layers().Remove(index);
    forgetClosedFeatures();
    MapMain->Refresh();
    legendMain->LoadLegend(false);
    // The box must follow the map: a stale entry would later name the wrong layer.
    refillLayerBox();
}

void FrmMain::mnuCloseAll_Click() {
    MapMain->Layers().Clear();
    forgetClosedFeatures();
    MapMain->Refresh();
    legendMain->ClearLegend();
    legendMain->LoadLegend(false);
    // Panel 4 now says that no file is open. The layer box is left as it was.
    setPanel(4, u(" Không có File nào được mở"));
}

void FrmMain::forgetClosedFeatures() {
    // What was selected or identified may be a feature of a closed layer: the
    // red dot and the identify list go with it.
    MainModule& state = Main();
    state.SelectedShape = map::Shape();
    state.ErrorShape = map::Shape();
    // CurrentLayer is dropped only if the map no longer holds it.
    if (state.CurrentLayer && MapMain->Layers().indexOf(state.CurrentLayer.get()) < 0) state.CurrentLayer.reset();
    MapMain->TrackingLayer().ClearEvents();
    MapMain->TrackingLayer().Refresh(true);
    // get() is used instead of load(), so no identify window is created just to be cleared.
    if (FrmIdentify* identify = forms().frmIdentify.get()) identify->clearResults();
}

void FrmMain::unloadOtherWindows() {
    forms().frmIdentify.unload();
    forms().frmLayerSymbol.unload();
    forms().frmOverlay.unload();
    // These windows are unloaded after the main window's own close handling has run.
    conversion::unloadConversionWindows();
}

void FrmMain::mnuExit_Click() { close(); }

void FrmMain::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // By Exit or by the window's frame alike: the main window first, then the others.
    unloadOtherWindows();
}

void FrmMain::mnuDup_Click() {
    // The busy pointer covers only the check. The check runs on the last opened file's path,
    // folder and title, and on success returns the folder where the error file was written.
    const Result<std::string> folder = [] {
        ui::BusyPointer busy;
        return runDatabaseCheck(Main().OpenFilePath, Main().OpenFolder, Main().OpenFileTitle);
    }();
    if (!folder) {
        ui::MsgBox(ui::errorText(folder.status()), ui::vbCritical);
        return;
    }
    ui::MsgBox(u("Thuc hien xong, File loi ghi tai: ") + QString::fromStdString(folder.value()));
}

void FrmMain::mnuFeature_Click() {}  // does nothing

void FrmMain::mnuOverlay_Click() {
    // The overlay window is given this window's file dialog when it loads.
    FrmOverlay& form = forms().frmOverlay.load(CommonDialog1);
    form.show();
    form.raise();
}

void FrmMain::mnuImportMOREN_Click() { conversion::showTargetChooser(); }

void FrmMain::mnuCreateKORADMap_Click() {
    FrmCreateKoradmap& form = forms().frmCreateKoradmap.load();
    form.show();
    form.raise();
}

void FrmMain::mnuExport_Click() { ui::MsgBox(u(" Chương trình đang xây dựng")); }

void FrmMain::mnulandusemap_Click() {
    auto& instance = forms().frmLandUse;
    // Layer names are passed only when the dialog has just been loaded. Later uses show it with
    // its earlier list, even if the map's layers have changed since.
    FrmLandUse& form = instance.load();
    if (instance.takeJustLoaded()) {
        QStringList names;
        for (const auto& layer : MapMain->Layers()) names << QString::fromStdString(layer->Name);
        form.Form_Load(names);
    }
    form.show();
    form.raise();
}

void FrmMain::About_Click() {
    // Unlike the constructor, this uses the stored program folder with no fallback; Form_Load has
    // set it by then.
    const QString bitmaps = QString::fromStdString(findNoCase(Main().ProgramFolder, "bitmaps"));
    FrmSplash& splash = forms().frmSplash.load(bitmaps);
    splash.show();
    splash.raise();
}

// ---- map tools and events ----

void FrmMain::Toolbar1_ButtonClick(const QString& key) {
    QString k = key;
    // doTask takes the key by reference. CurrentTask records it afterwards, even one-shot keys
    // such as Full Extent.
    doTask(k);
    CurrentTask = k;
}

void FrmMain::doTask(QString& ButtonKey) {
    // Unchecks every tool, then checks only the given one, so at most one mode stays pressed.
    const auto pressOnly = [this](const QString& key) {
        for (QAction* action : m_buttons) action->setChecked(false);
        m_buttons.value(key)->setChecked(true);
    };
    if (ButtonKey == QLatin1String("Full Extent")) {
        MapMain->setExtent(MapMain->FullExtent());
        // The button acts at once: the tool pressed before stays pressed.
        m_buttons.value(ButtonKey)->setChecked(false);
    } else if (ButtonKey == QLatin1String("Zoom in") || ButtonKey == QLatin1String("Zoom out") ||
               ButtonKey == QLatin1String("Pan") || ButtonKey == QLatin1String("Identify")) {
        // The pointer comes from pointerForTask, the same mapping the after-draw handler uses to
        // restore it.
        MapMain->setMousePointer(pointerForTask(ButtonKey.toStdString()));
        pressOnly(ButtonKey);
    } else if (ButtonKey == QLatin1String("Selection")) {
        pressOnly(ButtonKey);
        MapMain->setMousePointer(map::moArrow);
    } else if (m_buttons.contains(ButtonKey)) {
        m_buttons.value(ButtonKey)->setChecked(false);
    }
    Toolbar1->update();
}

void FrmMain::MapMain_MouseDown(int, int, double x, double y) {
    if (buttonPressed(QStringLiteral("Zoom in"))) {
        // An empty result from TrackRectangle leaves the extent unchanged.
        if (auto r = MapMain->TrackRectangle()) MapMain->setExtent(*r);
    } else if (buttonPressed(QStringLiteral("Zoom out"))) {
        const map::Point p = MapMain->ToMapPoint(x, y);
        const map::Rectangle e = MapMain->Extent();
        // The current extent is passed as left, bottom, right, top. zoomOutExtent works around the
        // clicked map point and gives the new bounds.
        const Bounds b = zoomOutExtent({e.Left, e.Bottom, e.Right, e.Top}, p.X, p.Y);
        map::Rectangle r;
        r.Left = b.left;
        r.Bottom = b.bottom;
        r.Right = b.right;
        r.Top = b.top;
        MapMain->setExtent(r);
    } else if (buttonPressed(QStringLiteral("Pan"))) {
        MapMain->Pan();
    } else if (buttonPressed(QStringLiteral("Identify"))) {
        auto& instance = forms().frmIdentify;
        // The identify window is created on first use, with this map and this window as its main
        // window. Form_Load places it only on that call.
        FrmIdentify& identify = instance.load(MapMain, this);
        if (instance.takeJustLoaded()) identify.Form_Load();
        identify.Identify(x, y);
        identify.raise();
    } else if (buttonPressed(QStringLiteral("Selection"))) {
        MainModule& state = Main();
        // Selection always works on the map's layer 0, whatever the layer box shows, and it
        // overwrites CurrentLayer.
        state.CurrentLayer = MapMain->Layers().Item(0);
        // An empty map, or a top layer without polygons, selects nothing.
        if (state.CurrentLayer && state.CurrentLayer->shapeType() == map::moShapeTypePolygon) {
            const map::Point p = MapMain->ToMapPoint(x, y);
            auto found =
                state.CurrentLayer->SearchShape(map::Shape(p), map::moPointInPolygon, {}, map::SearchOf::AsDrawn);
            if (found && found.value()->Count() > 0) {
                // On a hit, the map centres on the click and the tracking layer holds one
                // red-outlined point there. SelectedShape keeps the first shape found, for the
                // after-draw event.
                MapMain->CenterAt(p.X, p.Y);
                auto& tracking = MapMain->TrackingLayer();
                tracking.Symbol(0).OutlineColor = map::moRed;
                tracking.ClearEvents();
                tracking.AddEvent(map::Shape(p), 0);
                found.value()->MoveFirst();
                state.SelectedShape = found.value()->shape();
            }
        }
    }
    // Every click ends with a tracking-layer redraw, so the red dot and the selection outline
    // appear.
    MapMain->TrackingLayer().Refresh(true);
}

void FrmMain::MapMain_MouseMove(int, int, double x, double y) {
    const map::Point p = MapMain->ToMapPoint(x, y);
    setPanel(2, QStringLiteral("X:") + QString::fromStdString(coordinateText(p.X)));
    setPanel(3, QStringLiteral("Y:") + QString::fromStdString(coordinateText(p.Y)));
}

// The hourglass shows while layers draw, and the after-draw handler then puts back the current
// task's pointer.
void FrmMain::MapMain_BeforeLayerDraw() { MapMain->setMousePointer(map::moHourglass); }

void FrmMain::MapMain_AfterTrackingLayerDraw() {
    MainModule& state = Main();
    MapMain->setMousePointer(pointerForTask(CurrentTask.toStdString()));
    // The selected shape is outlined only while Selection is the current task.
    if (CurrentTask == QLatin1String("Selection") && !state.SelectedShape.isNull())
        MapMain->DrawShape(state.SelectedShape, redOutline());

    if (Check1->isChecked()) {
        // A name no longer on the map (a closed layer) labels nothing.
        if (auto layer = MapMain->Layers().Item(cbolayer->currentText().toStdString())) {
            if (layer->shapeType() != map::moShapeTypePolygon) {
                // Not while the map paints: the message and the refresh follow it.
                // Once: the map may be drawn again while the message is up.
                if (!m_refusingLabels) {
                    m_refusingLabels = true;
                    MapMain->defer([this] {
                        ui::MsgBox(u("Lớp hiện tại không vẽ được nhãn, hãy chọn lớp khác"));
                        Check1->setChecked(false);
                        m_refusingLabels = false;
                        Check1_Click();
                    });
                }
            } else {
                // Labels use this window's font family and point size.
                map::Font font;
                font.Name = this->font().family().toStdString();
                font.Size = this->font().pointSizeF();
                forEachParcelLabel(*layer, MapMain->Extent(), font,
                                   [this](const std::string& text, const map::Point& at,
                                          const map::TextSymbol& symbol) { MapMain->DrawText(text, at, symbol); });
            }
        }
    }

    if (ChkLoi->isChecked() && !cbolayer->currentText().isEmpty()) {
        // Error parcels use the layer chosen in the box by index, not by name, and this overwrites
        // CurrentLayer.
        state.CurrentLayer = MapMain->Layers().Item(layerBoxIndex());
        if (state.CurrentLayer) {
            const map::Symbol outline = redOutline();
            for (const auto& shape : errorParcels(*state.CurrentLayer)) {
                // ErrorShape ends as the last error parcel drawn.
                state.ErrorShape = shape;
                MapMain->DrawShape(shape, outline);
            }
        }
    }
}

}  // namespace land::desk
