/*
 * The program's intro window is laid out from designed twip positions, each turned into pixels.
 * The constructor builds the captions, the two picture boxes, the start button and one shadow
 * frame at its designed place. Form_Load must then run once per fresh load: it fills the pictures
 * from the program folder, centres the window on its screen through centredTwips, and makes sure
 * four shadow frames exist and lie under the two captions and the two pictures. The start button
 * only closes the window. showWaitNote swaps the bottom line's text, and an empty note puts back
 * kReadMe.
 */
#include "plotlens/frm_intro.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "common/ui/twips.h"
#include "plotlens/program_folder.h"

namespace land::lens {

using ui::toPixels;
using ui::toTwips;

namespace {

// The line at the bottom, the window's own when no wait note stands there.
constexpr const char* kReadMe = "Landsuite - Plotlens: xem và kiểm tra file SHAPE của xã";

// Each of the four twip values is turned into pixels on its own.
QRect twipsRect(int left, int top, int width, int height) {
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

// TCVN3 fonts are not on Linux; the window shows its Unicode texts in the
// usual sans-serif at the designed sizes.
QFont designFont(double points, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Plain text keeps a caption from being read as markup. The filled Base background lets a caption
// hide the shadow frame placed behind it.
QLabel* caption(QWidget* parent, const char* text, const QRect& at, const QFont& font) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(font);
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Base);
    label->setForegroundRole(QPalette::Text);
    label->setGeometry(at);
    return label;
}

// The box stays empty until Form_Load sets a pixmap.
QLabel* picture(QWidget* parent, const QRect& at) {
    auto* box = new QLabel(parent);
    box->setAutoFillBackground(true);
    box->setBackgroundRole(QPalette::Base);
    box->setAlignment(Qt::AlignCenter);
    box->setGeometry(at);
    return box;
}

// The shadow is a plain frame filled with mid grey (0x80) and no border shape.
QFrame* shadow(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    frame->setPalette(palette);
    return frame;
}

}  // namespace

// Example: a 19200-twip-wide screen and a 7230-twip window give x = (19200 − 7230) / 2 = 5985. A
// window larger than the screen gives a negative place; for instance −5 / 2 gives −2.
QPoint centredTwips(const QSize& screen, const QSize& outer) {
    // Whole twips: C++ division truncates toward zero, as the window needs.
    return {(screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2};
}

// The window is a frameless tool window, so its outer frame matches the fixed 7230 by 3120 twip
// size.
FrmIntro::FrmIntro(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setWindowTitle(QString());
    setFixedSize(toPixels(7230), toPixels(3120));
    shpShadow.push_back(shadow(this));
    // Shadow 0 gets its designed place here, and Form_Load later sets it again under lblWelcome.
    shpShadow[0]->setGeometry(twipsRect(4680, 1920, 375, 375));
    lblWelcome =
        caption(this, "Phần mềm hiển thị và kiểm tra file KOVEN", twipsRect(480, 120, 6135, 375), designFont(12, true));
    lblExamine = caption(this, "File KOVEN gộp thành file SHAPE toàn bộ xã", twipsRect(1560, 960, 3735, 750),
                         designFont(9.75, true));
    picESRI = picture(this, twipsRect(240, 990, 1050, 1385));
    picMO = picture(this, twipsRect(5480, 960, 1590, 1305));
    cmdOK = new QPushButton(QString::fromUtf8("Bắt đầu"), this);
    cmdOK->setFont(designFont(9.75, true));
    cmdOK->setGeometry(twipsRect(2760, 2040, 1455, 375));
    cmdOK->setDefault(true);
    // The start button is the default and has focus, so Enter starts the program.
    cmdOK->setFocus();
    lblReadMe = caption(this, kReadMe, twipsRect(180, 2760, 6975, 255), designFont(6.75, false));
    QPalette grey = lblReadMe->palette();
    grey.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    lblReadMe->setPalette(grey);
    // The shadow is lowered below its siblings and drawn behind the captions.
    shpShadow[0]->lower();
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

void FrmIntro::Form_Load() {
    // Each picture is scaled to its box, keeping its aspect ratio.
    const auto load = [](QLabel* box, const QString& file) {
        const QPixmap pixmap(programFile(file));
        // A missing picture leaves its box empty.
        if (!pixmap.isNull()) box->setPixmap(pixmap.scaled(box->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    };
    load(picESRI, QStringLiteral("bitmaps/prodc.bmp"));
    load(picMO, QStringLiteral("bitmaps/Korad.bmp"));

    // A window with no screen yet keeps its place. Otherwise the screen's size and the outer frame
    // are taken in twips, centred, and turned back into pixels.
    if (const QScreen* screen = this->screen()) {
        const QSize room(toTwips(screen->geometry().width()), toTwips(screen->geometry().height()));
        const QSize outer(toTwips(frameGeometry().width()), toTwips(frameGeometry().height()));
        const QPoint at = centredTwips(room, outer);
        move(toPixels(at.x()), toPixels(at.y()));
    }

    while (shpShadow.size() < 4) shpShadow.push_back(shadow(this));
    // The index here matches shpShadow. Shadow i goes 60 twips right and 80 twips down from the
    // widget it shadows, has that widget's size, and is lowered behind everything. A second call
    // only moves the four frames again.
    const QWidget* shadowed[] = {lblWelcome, lblExamine, picESRI, picMO};
    for (size_t i = 0; i < 4; ++i) {
        const QRect at = shadowed[i]->geometry();
        shpShadow[i]->setGeometry(at.x() + toPixels(60), at.y() + toPixels(80), at.width(), at.height());
        shpShadow[i]->show();
        shpShadow[i]->lower();
    }
}

// Closing ends the modal exec at startup, or hides the modeless copy opened from About.
void FrmIntro::cmdOK_Click() { close(); }

// The note replaces the bottom line. An empty note restores kReadMe.
void FrmIntro::showWaitNote(const QString& note) {
    lblReadMe->setText(note.isEmpty() ? QString::fromUtf8(kReadMe) : note);
}

}  // namespace land::lens
