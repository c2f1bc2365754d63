#pragma once
// The font of every window of the suite. The forms keep their controls'
// places and sizes in twips, laid out for an 8-point Windows UI font
// (MS Sans Serif, Tahoma). Lato at 8 points has nearly Tahoma's widths and
// line height, and the Vietnamese letters; on Linux it comes from Debian's
// fonts-lato, which scripts/setup installs, and is found through fontconfig.

#include <QFont>

namespace land::ui {

// The family and size the forms were laid out for.
inline constexpr const char* kFormFontFamily = "Lato";
inline constexpr double kFormFontPoints = 8;

// The form font, regular weight.
QFont formFont();

// Makes the form font the font of every window; call once the QApplication
// exists, before the first window is made.
void useFormFont();

}  // namespace land::ui
