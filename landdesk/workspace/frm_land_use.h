#pragma once
// The land-use map dialog ("Land use map"): the user picks map layers into a
// list. The map itself is not built yet: Done opens a placeholder window and
// Export answers that the feature is being built.

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace land::desk {

class FrmLandUse : public QWidget {
public:
    explicit FrmLandUse(QWidget* parent = nullptr);

    // Fills the combo with the names of the main map's layers, in index order;
    // each entry's data is the layer's index.
    void Form_Load(const QStringList& layerNames);
    // Adds the combo's chosen layer to the list (the same layer may come twice)
    // and selects the new entry.
    void comboLanduse_Click();
    void cmdRemove_Click();
    void cmdremoveall_Click();
    void cmdCreate_Click();  // shows the placeholder window
    void cmdExport_Click();  // " Chương trình đang xây dợng", OK and Cancel
    void cmdQuit_Click();    // unloads the window

    QLabel* Label1;
    QComboBox* comboLanduse;
    QListWidget* lstLandUse;
    QPushButton* cmdRemove;
    QPushButton* cmdremoveall;
    QPushButton* cmdCreate;
    QPushButton* cmdExport;
    QPushButton* cmdQuit;
    QProgressBar* ProgressBar1;
};

}  // namespace land::desk
