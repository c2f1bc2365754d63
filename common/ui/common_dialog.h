#pragma once
// The common dialog of a window: the file-open, colour and font dialogs with
// the settings they keep between uses (filter, title, file name, colour,
// font). One object per window, as the programs hold one control per window;
// the dialogs go through the current Dialogs seam.

#include <QString>

#include <cstdint>

#include "common/ui/dialogs.h"

namespace land::ui {

class CommonDialog {
public:
    // File-open settings. FileName is the full path chosen last (and proposed
    // next time); FileTitle its name without the folder.
    QString Filter;
    int FilterIndex = 1;
    QString DialogTitle;
    QString FileName;
    QString FileTitle;
    QString InitDir;

    // The colour dialog's colour, red + 256 * green + 65536 * blue; the font
    // dialog's colour too.
    int32_t Color = 0;

    // The font dialog's font.
    QString FontName = QStringLiteral("MS Sans Serif");
    double FontSize = 8.25;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikethru = false;

    // Flags of the font dialog (259: screen and printer fonts with effects).
    // Kept for the callers; the dialog always offers the effects.
    int Flags = 0;

    // Each gives false when the user cancelled, leaving the settings as they
    // were; true after storing the choice in them.
    bool ShowOpen();
    bool ShowColor();
    bool ShowFont();
};

}  // namespace land::ui
