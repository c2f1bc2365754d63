#include "common/ui/form_font.h"

#include <QApplication>
#include <QStringList>

namespace land::ui {

QFont formFont() {
    QFont font;
    // Tahoma stands in where the family is not installed (Windows).
    font.setFamilies({QString::fromLatin1(kFormFontFamily), QStringLiteral("Tahoma")});
    font.setPointSizeF(kFormFontPoints);
    return font;
}

void useFormFont() { QApplication::setFont(formFont()); }

}  // namespace land::ui
