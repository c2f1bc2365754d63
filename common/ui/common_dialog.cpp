/*
 * Connects CommonDialog's public settings to the current Dialogs seam. Each Show call copies the
 * fields into a request, asks the seam, and writes the answer back only when the user did not
 * cancel.
 */
#include "common/ui/common_dialog.h"

#include <QFileInfo>

namespace land::ui {

bool CommonDialog::ShowOpen() {
    FileRequest request;
    request.title = DialogTitle;
    request.filter = Filter;
    request.filterIndex = FilterIndex;
    request.fileName = FileName;
    request.initDir = InitDir;
    const std::optional<QString> chosen = dialogs().openFile(request);
    if (!chosen) return false;
    FileName = *chosen;
    // The title is taken from the chosen path, so a choice of C:/maps/thua.shp gives thua.shp.
    FileTitle = QFileInfo(*chosen).fileName();
    return true;
}

bool CommonDialog::ShowColor() {
    const std::optional<int32_t> chosen = dialogs().chooseColor(Color);
    if (!chosen) return false;
    Color = *chosen;
    return true;
}

bool CommonDialog::ShowFont() {
    FontChoice current;
    current.name = FontName;
    current.size = FontSize;
    current.bold = FontBold;
    current.italic = FontItalic;
    current.underline = FontUnderline;
    current.strikethrough = FontStrikethru;
    // The font dialog starts from the same Color the colour dialog keeps, and an accepted font
    // overwrites it.
    current.color = Color;
    const std::optional<FontChoice> chosen = dialogs().chooseFont(current);
    if (!chosen) return false;
    FontName = chosen->name;
    FontSize = chosen->size;
    FontBold = chosen->bold;
    FontItalic = chosen->italic;
    FontUnderline = chosen->underline;
    FontStrikethru = chosen->strikethrough;
    Color = chosen->color;
    return true;
}

}  // namespace land::ui
