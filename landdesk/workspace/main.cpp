// Landdesk: builds the main window. Files named on the command line open as
// map layers, in the order given (the last one on top).

#include <QApplication>

#include "common/ui/form_font.h"
#include "landdesk/workspace/frm_main.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Landdesk"));
    land::ui::useFormFont();
    QApplication::setApplicationVersion(QStringLiteral(LANDDESK_VERSION));
    auto* window = new land::desk::FrmMain;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->openFiles(QApplication::arguments().mid(1));
    return app.exec();
}
