#pragma once
// Plotlens's program folder: the folder of the executable, which holds
// bitmaps/ (the toolbar pictures and the pictures of the intro window and the
// symbology dialog). Its entries are found without regard to letter case.

#include <QString>

namespace land::lens {

// The program folder; a test may set another one (empty: the executable's).
QString programFolder();
void setProgramFolder(const QString& folder);

// The path of `relative` ("bitmaps/Korad.bmp") under the program folder, each
// part matched without regard to letter case; the path as written when an
// entry is missing.
QString programFile(const QString& relative);

}  // namespace land::lens
