// Plotlens: builds the main window (after the intro window). Shapefiles named
// on the command line are added as layers, as dropping them would add them.

#include <QApplication>
#include <QFileInfo>

#include "common/ui/form_font.h"
#include "plotlens/frm_main.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KoRAD View Application"));
    land::ui::useFormFont();
    auto* window = new land::lens::FrmMain;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QStringList files;
    for (const QString& argument : QApplication::arguments().mid(1)) files << QFileInfo(argument).absoluteFilePath();
    if (!files.isEmpty()) window->mapDisp_DragDropFiles(files, 0, 0);
    return app.exec();
}
