/*
 * Builds the KORAD target chooser at fixed pixel positions and routes its two buttons. The Access
 * option starts checked and the MySQL option is disabled, so accepting normally opens the Access
 * import window. Either way, the chooser closes once it has handed over. The picture is drawn in
 * code as two coloured cylinders.
 */
#include "landdesk/conversion/frm_choise.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include "landdesk/conversion/conversion_forms.h"

namespace land::conversion {

namespace {

// The chooser's picture: two database drums, the source and the target.
QPixmap databasesPicture() {
    QPixmap picture(64, 64);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(0x3a, 0x7b, 0xd5), QColor(0x2e, 0x9e, 0x5b)};
    for (int i = 0; i < 2; ++i) {
        // Each drum sits 26 pixels right of and 10 pixels below the one before. The first body
        // spans x 6–30 and y 14–48, the second x 32–56 and y 24–58, inside the 64-pixel square.
        const QRectF body(6 + i * 26, 14 + i * 10, 24, 34);
        p.setBrush(colours[i]);
        p.setPen(colours[i].darker(150));
        // The body is drawn 4 pixels short at each end, so the two 8-pixel ellipses cap it as the
        // top and bottom of a cylinder.
        p.drawRect(body.adjusted(0, 4, 0, -4));
        p.drawEllipse(QRectF(body.left(), body.bottom() - 8, body.width(), 8));
        p.drawEllipse(QRectF(body.left(), body.top(), body.width(), 8));
    }
    return picture;
}

}  // namespace

FrmChoise::FrmChoise(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Phiên bản KORAD"));
    setFixedSize(330, 150);
    Image1 = new QLabel(this);
    Image1->setPixmap(databasesPicture());
    Image1->setGeometry(12, 16, 64, 64);
    Optkorad = new QRadioButton(QStringLiteral("Chọn KORAD 1.0"), this);
    Optkorad->setGeometry(96, 16, 220, 24);
    Optkorad->setChecked(true);
    optkoradmysql = new QRadioButton(QStringLiteral("Chọn KORAD for MYSQL"), this);
    optkoradmysql->setGeometry(96, 48, 220, 24);
    optkoradmysql->setEnabled(false);
    cmbchapnhan = new QPushButton(QStringLiteral("Chấp nhận"), this);
    cmbchapnhan->setGeometry(96, 104, 100, 28);
    cmbchapnhan->setDefault(true);
    Command1 = new QPushButton(QStringLiteral("Thoát"), this);
    Command1->setGeometry(212, 104, 100, 28);
    setTabOrder(Optkorad, optkoradmysql);
    setTabOrder(optkoradmysql, cmbchapnhan);
    setTabOrder(cmbchapnhan, Command1);
    connect(cmbchapnhan, &QPushButton::clicked, this, [this] { cmbchapnhan_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void FrmChoise::cmbchapnhan_Click() {
    if (Optkorad->isChecked())
        showAccessImportWindow();
    else
        showMySqlImportWindow();
    close();
}

void FrmChoise::Command1_Click() { close(); }

}  // namespace land::conversion
