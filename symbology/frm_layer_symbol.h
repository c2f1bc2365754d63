#pragma once
// The layer properties dialog frmLayerSymbol: how one map layer is drawn, on
// six tabs (single symbol, unique values with the land-use colouring, class
// breaks, standard labels, non-overlapping labels, elevation). Each tab's
// panel loads the layer's present drawing, resets itself for a new one, and
// writes its drawing into the layer on Apply. Controls and handlers are public
// members named as the events they answer, so that tests drive the dialog
// without a screen.
//
// Use: construct with the host and the program's variant, call Form_Load(),
// then show() (Landdesk, modeless) or exec() (Plotlens, modal).

#include <QDialog>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/map/data/recordset.h"
#include "common/map/draw/symbol.h"
#include "common/ui/common_dialog.h"
#include "symbology/layer_symbol_variant.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace land::map {
class ClassBreaksRenderer;
class LabelPlacer;
class LabelRenderer;
class MapLayer;
class ValueMapRenderer;
class ZRenderer;
}  // namespace land::map

namespace land::symbology {

class ColorBox;
class ScrollingRows;
class TabControl;
struct PreviewRows;

// Tab indexes of sstLayerProp.
enum LayerPropTab : int {
    kTabSingle = 0,
    kTabUniqueValues = 1,
    kTabClasses = 2,
    kTabStdLabels = 3,
    kTabAdvLabels = 4,
    kTabElevation = 5
};

// The style names; position = the map component's style number.
extern const QStringList MarkerStyleNames;
extern const QStringList LineStyleNames;
extern const QStringList FillStyleNames;

class FrmLayerSymbol : public QDialog {
public:
    FrmLayerSymbol(LayerSymbolHost host, LayerSymbolVariant variant = LayerSymbolVariant::landdesk(),
                   QWidget* parent = nullptr);
    ~FrmLayerSymbol() override;

    const LayerSymbolVariant& variant() const { return m_variant; }

    // Shell.
    void Form_Load();
    void sstLayerProp_Click(int PreviousTab);
    void cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // Single symbol (tab 0).
    void InitSingleSymbol();
    void PopulateExistingSingleSymbol();
    void ApplySingleSymbol();
    void cboSSP_Click(int Index);
    void hsbSSP_Change();
    void picSSP_Click(int Index);

    // Unique values (tab 1) and the land-use colouring.
    void InitUVRenderer();
    void PopulateExistingUV();
    void PopulateExistingUVlegend();
    // False when it stopped (no such field, or No at the question).
    bool CreateUVRenderer(const std::string& fieldName);
    void ApplyUVRenderer();
    void cmdUV_Click();
    void vsbUV_Change();
    void cmdLandUse_Click();

    // Class breaks (tab 2).
    void InitCBRenderer();
    void PopulateExistingCB();
    void PopulateExistingCBlegend();
    // False when nothing was built (no class count, an unknown field).
    bool CreateCBRenderer();
    void ApplyCBRenderer();
    void cmdCB_Click();
    void picCBramp_Click(int Index);

    // Standard labels (tab 3).
    void InitSLRenderer();
    void PopulateExistingSL();
    void ApplySLRenderer();
    void cmdSL_Click();
    void hsbSL_Change();

    // Non-overlapping labels (tab 4).
    void InitNOLRenderer();
    void PopulateExistingNOL();
    void ApplyNOLRenderer();
    void cmdNOL_Click();
    void picNOL_Click();

    // Elevation (tab 5).
    void InitZRenderer();
    void PopulateExistingZR();
    void PopulateExistingZRlegend();
    // False when nothing was built (no class count chosen).
    bool CreateZRenderer();
    void ApplyZRenderer();
    void cmdZR_Click();

    // Shared state, set at load.
    std::shared_ptr<map::MapLayer> EditLayer;
    std::shared_ptr<map::Recordset> LayerRecords;
    std::optional<map::TableDesc> LayerTableDesc;
    std::array<QString, 6> PanelDescriptions;
    int32_t NolMaskColor = 0xFFFFFF;
    int32_t NolTextColor = 0;
    bool FirstPreview = true;

    // The renderer each thematic panel loaded or built last (null: none yet).
    std::shared_ptr<map::ValueMapRenderer> uvRenderer;
    std::shared_ptr<map::ClassBreaksRenderer> cbRenderer;
    std::shared_ptr<map::LabelRenderer> slRenderer;
    std::shared_ptr<map::LabelPlacer> nolRenderer;
    std::shared_ptr<map::ZRenderer> zRenderer;

    // Shell controls.
    QLabel* Label1;
    QLineEdit* txtLayerName;
    QLabel* lblPanelDesc;
    TabControl* sstLayerProp;
    QLabel* picLayerProp;
    QFrame* Line1;
    QPushButton* cmdApply;
    QPushButton* cmdCancel;
    QPushButton* cmdOK;
    ui::CommonDialog cdlgLayerProp;

    // Tab 0.
    std::array<QLabel*, 8> lblSSP{};
    std::array<ColorBox*, 2> picSSP{};
    std::array<QComboBox*, 3> cboSSP{};
    std::array<QLineEdit*, 1> txtSSP{};
    QCheckBox* chkSSP;
    QScrollBar* hsbSSP;

    // Tab 1.
    QLabel* lblUVFieldlist;
    QComboBox* cboUV;
    QPushButton* cmdUV;
    QPushButton* cmdLandUse;  // null in a variant without the land-use colouring
    QCheckBox* chkUV;
    QGroupBox* fraUVouter;
    QScrollBar* vsbUV;
    // The rows' scrolling; uvRowsView is the part of fraUVouter under its
    // caption that clips them, fraUVinner the frame that holds them.
    ScrollingRows* uvRows;
    QWidget* uvRowsView;
    QFrame* fraUVinner;
    std::vector<ColorBox*> picUV;
    std::vector<QLabel*> lblUV;
    // Says why the last build made nothing; hidden otherwise (also cbMessage, zrMessage).
    QLabel* uvMessage;

    // Tab 2.
    std::array<QLabel*, 5> lblCB{};
    std::array<QComboBox*, 2> cboCB{};
    QGroupBox* fraCB;
    // The rows scroll inside fraCB, with its scroll bar vsbCB at their right.
    ScrollingRows* cbRows;
    QScrollBar* vsbCB;
    std::vector<ColorBox*> picCBlegend;
    std::vector<QLabel*> lblCBlegend;
    QLabel* cbMessage;
    std::array<ColorBox*, 2> picCBramp{};
    QCheckBox* chkCB;
    QPushButton* cmdCB;

    // Tab 3.
    std::array<QLabel*, 8> lblSL{};
    std::array<QComboBox*, 5> cboSL{};
    QLineEdit* txtSL;
    QPushButton* cmdSL;
    std::array<QCheckBox*, 4> chkSL{};
    QScrollBar* hsbSL;

    // Tab 4.
    std::array<QLabel*, 7> lblNOL{};  // (3) and (4) do not exist: null
    QComboBox* cboNOL;
    QLineEdit* txtNOL;
    QPushButton* cmdNOL;
    std::array<QCheckBox*, 3> chkNOL{};
    ColorBox* picNOL;
    std::array<QGroupBox*, 2> fraNOL{};
    std::array<QRadioButton*, 3> optNOL{};
    QScrollBar* hsbNOL;

    // Tab 5.
    QGroupBox* fraZR;
    std::vector<ColorBox*> picZRlegend;
    std::vector<QLabel*> lblZRlegend;
    QLabel* zrMessage;
    std::array<QLabel*, 5> lblZR{};
    QComboBox* cboZRclasses;
    QComboBox* cboZRType;
    std::array<ColorBox*, 2> picZRramp{};
    QPushButton* cmdZR;

private:
    void buildShell();
    void buildSingleSymbolPanel(QWidget* page);
    void buildUniqueValuesPanel(QWidget* page);
    void buildClassBreaksPanel(QWidget* page);
    void buildStdLabelsPanel(QWidget* page);
    void buildAdvLabelsPanel(QWidget* page);
    void buildElevationPanel(QWidget* page);

    // Tab 0 helpers.
    int singleSymbolKind() const;  // 0 marker, 1 line, 2 fill, -1 none
    void showSingleSymbolLook(int kind);
    void fillFontBox();
    void fillCharacterBox();
    void setTrueTypeControlsEnabled(bool enabled);

    // Previews of tabs 1, 2 and 5.
    void buildUVPreview(const std::string& captionField, int innerHeight);
    // A build that made nothing: the preview emptied, Apply and OK disabled
    // (the boxes no longer describe a drawing to apply), and why in `message`.
    void showNoBuild(PreviewRows rows, QLabel* message, const QString& why);
    void buildCBPreview();
    void buildZRPreview(bool loaded);
    void setLabelFont(const map::Font& font, std::optional<int32_t> color);

    LayerSymbolHost m_host;
    LayerSymbolVariant m_variant;
};

}  // namespace land::symbology
