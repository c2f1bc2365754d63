/*
 * Builds the About box, fills its product name and version from QCoreApplication as it is
 * constructed, and closes it on the button, on any key press, or on a mouse release over the frame
 * caught by an event filter.
 */
#include "landdesk/workspace/frm_splash.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace land::desk {

QString versionText(const QString& version) {
    QStringList parts = version.split('.', Qt::SkipEmptyParts);
    while (parts.size() < 3) parts << QStringLiteral("0");
    return QStringLiteral("Version ") + parts.mid(0, 3).join('.');
}

FrmSplash::FrmSplash(const QString& bitmapsFolder, QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QString());
    setFixedSize(480, 260);
    Frame1 = new QFrame(this);
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setGeometry(10, 6, 460, 206);
    // A QFrame has no click signal, so the filter catches its mouse releases in eventFilter.
    Frame1->installEventFilter(this);
    imgLogo = new QLabel(Frame1);
    imgLogo->setGeometry(16, 24, 96, 96);
    // If logo.png is missing, the pixmap is null and the label stays blank.
    imgLogo->setPixmap(QPixmap(bitmapsFolder + QStringLiteral("/logo.png")));
    lblProductName = new QLabel(QStringLiteral("Product"), Frame1);
    lblProductName->setGeometry(130, 20, 320, 32);
    QFont big = lblProductName->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    lblProductName->setFont(big);
    lblVersion = new QLabel(QStringLiteral("Version"), Frame1);
    lblVersion->setGeometry(130, 58, 320, 20);
    lblCompany = new QLabel(QStringLiteral("Landsuite"), Frame1);
    lblCompany->setGeometry(130, 92, 320, 20);
    lblCopyright = new QLabel(QStringLiteral("Phần mềm quản lý bản đồ địa chính và hiện trạng sử dụng đất"), Frame1);
    lblCopyright->setGeometry(16, 136, 430, 20);
    lblWarning = new QLabel(QStringLiteral("Bản quyền thuộc nhóm phát triển Landsuite"), Frame1);
    lblWarning->setGeometry(16, 164, 430, 20);
    Command1 = new QPushButton(QStringLiteral("Thoát"), this);
    Command1->setGeometry(370, 222, 100, 28);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    Form_Load();
}

void FrmSplash::Form_Load() {
    lblVersion->setText(versionText(QCoreApplication::applicationVersion()));
    lblProductName->setText(QCoreApplication::applicationName());
}

void FrmSplash::Command1_Click() { close(); }
void FrmSplash::Frame1_Click() { close(); }

void FrmSplash::keyPressEvent(QKeyEvent* event) {
    // Accepting the key keeps it from going on to the parent widget.
    event->accept();
    close();
}

bool FrmSplash::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Frame1 && event->type() == QEvent::MouseButtonRelease) {
        Frame1_Click();
        // Returning true consumes the release; every other event goes to the base filter.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace land::desk
