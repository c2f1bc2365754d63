/*
 * Builds the land-use map dialog and handles its buttons. Picking a layer in the combo appends it
 * to the list, with the layer's index stored as the item's data. Remove and Remove All drop
 * entries, Done shows the shared placeholder window from forms(), and Export only shows a message.
 * The combo is filled by Form_Load, which the main window calls only when the dialog has just been
 * loaded.
 */
#include "landdesk/workspace/frm_land_use.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "common/ui/dialogs.h"
#include "landdesk/workspace/forms.h"

namespace land::desk {

FrmLandUse::FrmLandUse(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Land use map"));
    setFixedSize(420, 300);
    Label1 = new QLabel(QStringLiteral("Chose layer"), this);
    Label1->setGeometry(16, 16, 120, 20);
    comboLanduse = new QComboBox(this);
    comboLanduse->setGeometry(16, 40, 240, 24);
    comboLanduse->setPlaceholderText(QStringLiteral("Layer"));
    lstLandUse = new QListWidget(this);
    lstLandUse->setGeometry(16, 76, 240, 170);
    lstLandUse->setSelectionMode(QAbstractItemView::SingleSelection);
    const auto button = [this](const char* text, int y) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setGeometry(280, y, 120, 28);
        return b;
    };
    cmdRemove = button("Remove >>", 76);
    cmdremoveall = button("Remove All ", 112);
    cmdCreate = button("Done", 148);
    cmdExport = button("Export", 184);
    cmdQuit = button("Quit", 220);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(16, 262, 384, 18);
    ProgressBar1->setTextVisible(false);

    connect(comboLanduse, &QComboBox::activated, this, [this] { comboLanduse_Click(); });
    connect(cmdRemove, &QPushButton::clicked, this, [this] { cmdRemove_Click(); });
    connect(cmdremoveall, &QPushButton::clicked, this, [this] { cmdremoveall_Click(); });
    connect(cmdCreate, &QPushButton::clicked, this, [this] { cmdCreate_Click(); });
    connect(cmdExport, &QPushButton::clicked, this, [this] { cmdExport_Click(); });
    connect(cmdQuit, &QPushButton::clicked, this, [this] { cmdQuit_Click(); });
}

void FrmLandUse::Form_Load(const QStringList& layerNames) {
    comboLanduse->clear();
    for (int i = 0; i < layerNames.size(); ++i) comboLanduse->addItem(layerNames[i], i);
    // Setting index -1 means no entry starts chosen, so the "Layer" placeholder shows until the
    // user picks one.
    comboLanduse->setCurrentIndex(-1);
}

void FrmLandUse::comboLanduse_Click() {
    const int index = comboLanduse->currentIndex();
    if (index < 0) return;
    auto* entry = new QListWidgetItem(comboLanduse->currentText(), lstLandUse);
    // The item keeps the combo index, which Form_Load made equal to the layer's index in the map.
    entry->setData(Qt::UserRole, index);
    lstLandUse->setCurrentItem(entry);
}

void FrmLandUse::cmdRemove_Click() {
    const int row = lstLandUse->currentRow();
    // An entry is removed only when the current row is also selected, so a current but deselected
    // item stays. takeItem gives up the item, hence the delete.
    if (row >= 0 && lstLandUse->currentItem() && lstLandUse->currentItem()->isSelected())
        delete lstLandUse->takeItem(row);
    lstLandUse->update();
}

void FrmLandUse::cmdremoveall_Click() {
    lstLandUse->clear();
    lstLandUse->update();
}

void FrmLandUse::cmdCreate_Click() {
    // load() returns the one program-wide instance, creating it on first use. raise() brings it
    // forward if it is already open.
    auto& placeholder = forms().frmTaoBanDoHienTrang.load();
    placeholder.show();
    placeholder.raise();
}

void FrmLandUse::cmdExport_Click() { ui::MsgBox(QStringLiteral(" Chương trình đang xây dợng"), ui::vbOKCancel); }

void FrmLandUse::cmdQuit_Click() { close(); }

}  // namespace land::desk
