/*
 * Builds a fixed-size window with a progress bar and two buttons; only Command2 is connected, and
 * it closes the window.
 */
#include "landdesk/workspace/frm_tao_ban_do_hien_trang.h"

#include <QProgressBar>
#include <QPushButton>

namespace land::desk {

FrmTaoBanDoHienTrang::FrmTaoBanDoHienTrang(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Tạo bản đồ hiện trạng sử dụng đất"));
    setFixedSize(360, 130);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(16, 24, 328, 20);
    ProgressBar1->setTextVisible(false);
    Command1 = new QPushButton(QStringLiteral("Tạo bản đồ HT"), this);
    Command1->setGeometry(64, 72, 112, 28);
    Command2 = new QPushButton(QStringLiteral("Thoát"), this);
    Command2->setGeometry(192, 72, 112, 28);
    // Command1 gets no connection, so clicking it does nothing and the bar keeps its default
    // value.
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void FrmTaoBanDoHienTrang::Command2_Click() { close(); }

}  // namespace land::desk
