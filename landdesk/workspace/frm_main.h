#pragma once
// Landdesk's main window: the map MapMain with its legend, the toolbar with
// the map tools, the layer box and the label and error check boxes, the
// splitter, the status bar with its scrolling banner, and the menus that open
// the program's other windows. Each handler is a public member named as the
// event it answers, so that tests drive it without a screen.

#include <QHash>
#include <QMainWindow>
#include <QString>

#include <memory>
#include <string>

#include "common/ui/common_dialog.h"
#include "common/windows/set_wait_note.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;

namespace land::map {
class Map;
class Legend;
}  // namespace land::map

namespace land::map {
class MapLayer;
}

namespace land::windows {
class Splitter;
}

namespace land::desk {

struct OpenedLayer;

class FrmMain : public QMainWindow {
public:
    explicit FrmMain(QWidget* parent = nullptr);
    ~FrmMain() override;

    // Window events.
    void Form_Load();
    void Form_Resize();
    void Timer1_Timer();
    void cbolayer_Click();
    void Check1_Click();
    void legendMain_LayerDblClick(int index);
    void legendMain_LegendChange();

    // Menus.
    void mnuOpen_Click();
    void mnuClose_Click();
    void mnuCloseAll_Click();
    void mnuExit_Click();
    void mnuDup_Click();
    void mnuFeature_Click();
    void mnuOverlay_Click();
    void mnuExport_Click();
    void mnulandusemap_Click();
    void mnuImportMOREN_Click();
    void mnuCreateKORADMap_Click();
    void About_Click();

    // Opening layers: a layer added to the map, or a file opened for the checks only.
    void AddLayer(const std::string& folder, const std::string& title, map::Map& map);
    void OpenLayerOnly(const std::string& folder, const std::string& title, map::Map& map);
    // Opens each file as a layer added to the map, as Open with OK does (the
    // program's command-line files).
    void openFiles(const QStringList& paths);

    // Map tools and map events (x, y: map control positions in twips).
    void Toolbar1_ButtonClick(const QString& key);
    void doTask(QString& ButtonKey);
    void MapMain_MouseDown(int button, int shift, double x, double y);
    void MapMain_MouseMove(int button, int shift, double x, double y);
    void MapMain_BeforeLayerDraw();
    void MapMain_AfterTrackingLayerDraw();

    // Whether the toolbar button of `key` is pressed.
    bool buttonPressed(const QString& key) const;
    // The text of status panel 1 to 4.
    QString panelText(int panel) const;

    map::Map* MapMain;
    map::Legend* legendMain;
    QToolBar* Toolbar1;
    QCheckBox* Check1;
    QComboBox* cbolayer;
    QCheckBox* ChkLoi;
    windows::Splitter* PicSplitter;
    QStatusBar* StatusBar1;
    QTimer* Timer1;
    ui::CommonDialog CommonDialog1;
    QComboBox* cboClose;

    QMenu* mnuFile;
    QAction* mnuOpen;
    QAction* mnuClose;
    QAction* mnuCloseAll;
    QAction* mnuExit;
    QMenu* mnuUtilities;
    QAction* mnuDup;
    QAction* mnuFeature;
    QAction* mnuOverlay;
    QMenu* mnuTool;
    QAction* mnuExport;
    QAction* mnulandusemap;
    QAction* mnuImportMOREN;
    QAction* mnuCreateKORADMap;
    QAction* About;

    // The key of the toolbar button clicked last.
    QString CurrentTask;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolbar(const QString& bitmaps);
    void setPanel(int panel, const QString& text);
    void refillLayerBox();
    // The map index the layer box has chosen: its selected entry, unless a
    // name was typed over it (then -1, no layer).
    int layerBoxIndex() const;
    void reportNotOpened(const OpenedLayer& opened, const std::string& title);
    void showOpened(const map::MapLayer& layer);
    // Unloads the windows that Exit closes besides the main window.
    void unloadOtherWindows();
    // After layers were closed: no selection, no marked parcel, no identify results.
    void forgetClosedFeatures();

    QWidget* m_client;
    QLabel* m_panels[4];
    QHash<QString, QAction*> m_buttons;
    // The message refusing labels on a layer without polygons is due or shown.
    bool m_refusingLabels = false;
    std::unique_ptr<windows::SetWaitNote> m_setWaitNote;
};

}  // namespace land::desk
