/*
 * Builds the map properties dialog with its geometry given in twips and converted to pixels, wires
 * its two buttons to their handlers and catches mouse releases on the colour swatch through an
 * event filter. Form_Load copies the map's back colour into the swatch, and a colour picked later
 * goes through setSwatch to both the stored value and the map. Adding a layer is handed to the
 * main window's own command. The window keeps a reference to the main window, so that window must
 * outlive it.
 */
#include "plotlens/frm_map_properties.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "common/map/widgets/map.h"
#include "common/ui/color.h"
#include "common/ui/twips.h"
#include "plotlens/frm_main.h"

namespace land::lens {

using ui::toPixels;

FrmMapProperties::FrmMapProperties(FrmMain& main, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_main(main) {
    setWindowTitle(QString::fromUtf8("Mở file"));
    setFixedSize(toPixels(3555), toPixels(1650));
    Frame3 = new QGroupBox(this);
    Frame3->setGeometry(toPixels(120), toPixels(120), toPixels(1815), toPixels(855));
    CmdAddLayer = new QPushButton(QString::fromUtf8("Thêm file..."), Frame3);
    CmdAddLayer->setGeometry(toPixels(120), toPixels(240), toPixels(1455), toPixels(495));
    cmdOK = new QPushButton(QString::fromUtf8("Đóng"), this);
    cmdOK->setGeometry(toPixels(2280), toPixels(360), toPixels(1095), toPixels(375));
    picMapBackColor = new QFrame(this);
    picMapBackColor->setFrameShape(QFrame::Box);
    picMapBackColor->setAutoFillBackground(true);
    picMapBackColor->setCursor(Qt::PointingHandCursor);
    picMapBackColor->setGeometry(toPixels(120), toPixels(1200), toPixels(855), toPixels(375));
    // The swatch is a plain frame, so clicks reach picMapBackColor_Click only through eventFilter.
    picMapBackColor->installEventFilter(this);
    lblMapBackColor = new QLabel(QString::fromUtf8("Màu nền bản đồ"), this);
    lblMapBackColor->setGeometry(toPixels(1080), toPixels(1200), toPixels(1335) + 30, toPixels(255));
    connect(CmdAddLayer, &QPushButton::clicked, this, [this] { CmdAddLayer_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

bool FrmMapProperties::eventFilter(QObject* watched, QEvent* event) {
    if (watched == picMapBackColor && event->type() == QEvent::MouseButtonRelease) {
        picMapBackColor_Click();
        // Returning true consumes the release, so it is not handled again.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmMapProperties::setSwatch(int32_t color) {
    // m_swatch keeps the colour in its integer form; only the palette gets the converted QColor.
    m_swatch = color;
    QPalette palette = picMapBackColor->palette();
    palette.setColor(QPalette::Window, ui::toQColor(color));
    picMapBackColor->setPalette(palette);
}

void FrmMapProperties::Form_Load() { setSwatch(m_main.mapDisp->BackColor()); }

void FrmMapProperties::picMapBackColor_Click() {
    if (!CommonDialog1.ShowColor()) return;
    // The swatch is set first and the map then reads m_swatch, so both hold the same value.
    setSwatch(CommonDialog1.Color);
    m_main.mapDisp->setBackColor(m_swatch);
}

// The same two steps as the main window's add-layer command.
void FrmMapProperties::CmdAddLayer_Click() { m_main.mnuAddLayer_Click(); }

void FrmMapProperties::cmdOK_Click() { close(); }

}  // namespace land::lens
