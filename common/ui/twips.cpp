/*
 * Reads the primary screen's logical dpi for its twips per pixel. Widgets, though, are placed
 * through toPixels' fixed 15 twips, whatever the dpi.
 */
#include "common/ui/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace land::ui {

namespace {
// The primary screen's logical resolution; 96 before a screen exists.
double dpi(bool horizontal) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 96.0;
    const double d = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    // A zero or negative reading falls back to 96, so twipsPerPixel never divides by zero.
    return d > 0 ? d : 96.0;
}
}  // namespace

double TwipsPerPixelX() { return twipsPerPixel(dpi(true)); }
double TwipsPerPixelY() { return twipsPerPixel(dpi(false)); }

void setTwipsGeometry(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

}  // namespace land::ui
