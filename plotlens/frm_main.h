#pragma once
// Plotlens's main window "KoRAD View Application": the map mapDisp with its
// legend legMapDisp and the shared splitter, the navigation toolbar
// barDisplay and the drawing toolbar barGraphics, the map-tip controls, the
// status bar (scale, coordinates) and the menus. Every handler is a public
// member named as the event it answers, so that tests drive it headless; the
// public members the other windows use (g_ActiveLayer, strMapUnits, doTask,
// AddFile, refreshMapTips, updateTipField, updateMapTipLayer, updateScale)
// keep their names.

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/map/data/shape.h"
#include "common/map/draw/symbol.h"
#include "common/ui/common_dialog.h"
#include "common/windows/form_instance.h"
#include "common/windows/set_wait_note.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;

namespace land::map {
class Map;
class Legend;
class MapLayer;
}  // namespace land::map

namespace land::windows {
class Splitter;
class FrmIdentify;
}  // namespace land::windows

namespace land::lens {

class FrmIntro;
class FrmMapProperties;

class FrmMain : public QMainWindow {
public:
    // `showIntro`: the start shows the intro window modally first, as the
    // program does; tests leave it out.
    explicit FrmMain(bool showIntro = true, QWidget* parent = nullptr);
    ~FrmMain() override;

    // ---- window events ----
    void Form_Load();
    void Form_Resize();
    void barDisplay_ButtonClick(const QString& key);
    void legMapDisp_LayerDblClick(int index);
    void legMapDisp_AfterSetLayerVisible();

    // ---- menus ----
    void mnuFile_Exit_Click();
    void mnuView_MapProperties_Click();
    void mnuView_FullExtent_Click();
    void mnuView_ZoomIn_Click();
    void mnuView_ZoomOut_Click();
    void mnuView_Pan_Click();
    void mnuView_Identify_Click();
    void mnuAddLayer_Click();
    void mnuRemoveLayer_Click();
    void mnuRemoveAllLayers_Click();
    void mnuLegendEditor_Click();
    void mnuOverlapParcel_Click();
    void mnuHelp_About_Click();
    void mnuActive_Click();

    // ---- public members of the other windows ----
    // Runs the task of a toolbar key (compared exactly).
    void doTask(const QString& buttonKey);
    // The add-layer dialog: the chosen shapefile becomes a tagged layer.
    void AddFile();
    void refreshMapTips();
    void updateTipField();
    void updateMapTipLayer();
    void updateScale();
    // The layer last made active; may be empty or no longer on the map.
    std::shared_ptr<map::MapLayer> g_ActiveLayer;
    std::string strMapUnits = "Unknown";

    // ---- map events (x, y: twips in the map window) ----
    void mapDisp_MouseDown(int button, int shift, double x, double y);
    void mapDisp_MouseMove(int button, int shift, double x, double y);
    void mapDisp_BeforeLayerDraw(int index);
    void mapDisp_AfterTrackingLayerDraw();
    void mapDisp_DragOverFiles(const QStringList& files, bool& accept);
    void mapDisp_DragDropFiles(const QStringList& files, double x, double y);

    // ---- map tips ----
    void chkTipLayer_Click();
    void cboTipLayer_Click();

    // Whether a toolbar button (either toolbar) is pressed; pressing one
    // releases the others of its group.
    bool buttonPressed(const QString& key) const;
    void pressButton(const QString& key);
    // Status panel 1 (scale) or 2 (coordinates).
    QString panelText(int panel) const;
    // The map tip shown now; empty when none.
    QString mapTipText() const;

    // Ends the program (Exit, closing the main window); tests replace it.
    std::function<void()> endProgram;

    map::Map* mapDisp;
    map::Legend* legMapDisp;
    QToolBar* barDisplay;
    QToolBar* barGraphics;
    windows::Splitter* picSplitter;
    QStatusBar* sbrStatus;
    QCheckBox* chkTipLayer;
    QComboBox* cboTipLayer;
    QComboBox* cboTipField;
    QFrame* picMapTip;
    QLabel* lblMapTip;
    QTimer* tmrMapTip;
    ui::CommonDialog CommonDialog1;

    QMenu* mnuFile;
    QMenu* mnuView;
    QMenu* mnuLayers;
    QMenu* mnuHelp;

    // The key of the last barDisplay button clicked.
    QString CurrentTask;

    // The graphics' text labels: TCVN3 texts and their anchors.
    std::vector<std::string> LabelTexts;
    std::vector<map::Point> LabelPoints;
    map::TextSymbol LabelSymbol;

    // The viewer's other windows, each one instance loaded on first use.
    windows::FormInstance<FrmIntro> frmIntro;
    windows::FormInstance<FrmMapProperties> frmMapProperties;
    windows::FormInstance<windows::FrmIdentify> frmIdentify;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolbars(const QString& bitmaps);
    void buildMenus();
    void buildMapTips();
    void setPanel(int panel, const QString& text);
    // Adds the shapefile `name` of `folder` as a tagged layer; `name` becomes
    // its part before the first ".".
    void addShapefileLayer(const std::string& folder, std::string& name);
    // The map's layers back in the order polygons, lines, points, images.
    void regroupLayers();
    // Shows the symbology dialog for g_ActiveLayer.
    void showLayerSymbol();
    // The tip of the feature under the map position (x, y twips), or hides the box.
    void showMapTip(double x, double y);
    void unloadOtherWindows();

    QWidget* m_client;
    QLabel* m_panels[2];
    QHash<QString, QAction*> m_buttons;
    QActionGroup* m_displayGroup;
    QActionGroup* m_graphicsGroup;
    bool m_showIntro;
    std::unique_ptr<windows::SetWaitNote> m_setWaitNote;
};

}  // namespace land::lens
