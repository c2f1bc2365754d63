#pragma once
// The real window services: Qt's message box, input dialog, file, colour and
// font dialogs, override cursor and font database.

#include "common/ui/dialogs.h"

namespace land::ui {

class QtDialogs : public Dialogs {
public:
    int messageBox(const QString& prompt, int buttons, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    std::optional<QString> openFile(const FileRequest& request) override;
    std::optional<int32_t> chooseColor(int32_t initial) override;
    std::optional<FontChoice> chooseFont(const FontChoice& initial) override;
    void setBusy(bool busy) override;
    QStringList screenFonts() override;
};

// A filter of the platform's form ("Shapefiles|*.shp|All|*.*", patterns split
// by ";") in Qt's form ("Shapefiles (*.shp);;All (*.*)"). A description that
// already shows its patterns in brackets keeps them in Qt's own bracket too.
QStringList qtFilters(const QString& filter);

}  // namespace land::ui
