#pragma once
// Window positions and sizes of the programs are in twips, 1440 to the inch:
// 15 twips to the pixel at 96 dots per inch.

class QWidget;

namespace land::ui {

inline constexpr int kTwipsPerInch = 1440;

// Twips per pixel of the screen (Screen.TwipsPerPixelX/Y); 15 at 96 dpi.
double TwipsPerPixelX();
double TwipsPerPixelY();

// At a given resolution, in dots per inch.
constexpr double twipsPerPixel(double dpi) { return kTwipsPerInch / dpi; }
constexpr double twipsToPixels(double twips, double dpi = 96.0) { return twips / twipsPerPixel(dpi); }
constexpr double pixelsToTwips(double pixels, double dpi = 96.0) { return pixels * twipsPerPixel(dpi); }

// The windows' controls are laid out in twips for a 96 dpi screen. One rule
// turns those places into whole pixels: the nearest pixel, halves away from
// zero (a whole number of twips is never half-way, 15 being odd).
inline constexpr int kFormTwipsPerPixel = 15;
constexpr int toPixels(int twips) {
    return (twips + (twips >= 0 ? kFormTwipsPerPixel / 2 : -kFormTwipsPerPixel / 2)) / kFormTwipsPerPixel;
}
constexpr int toTwips(int pixels) { return pixels * kFormTwipsPerPixel; }

// Places `widget` at a rectangle given in twips, by toPixels.
void setTwipsGeometry(QWidget* widget, int left, int top, int width, int height);

}  // namespace land::ui
