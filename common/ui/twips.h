#pragma once
// Window positions and sizes of the programs are in twips, 1440 to the inch:
// 15 twips to the pixel at 96 dots per inch.

namespace land::ui {

inline constexpr int kTwipsPerInch = 1440;

// Twips per pixel of the screen (Screen.TwipsPerPixelX/Y); 15 at 96 dpi.
double TwipsPerPixelX();
double TwipsPerPixelY();

// At a given resolution, in dots per inch.
constexpr double twipsPerPixel(double dpi) { return kTwipsPerInch / dpi; }
constexpr double twipsToPixels(double twips, double dpi = 96.0) { return twips / twipsPerPixel(dpi); }
constexpr double pixelsToTwips(double pixels, double dpi = 96.0) { return pixels * twipsPerPixel(dpi); }

}  // namespace land::ui
