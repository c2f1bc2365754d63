// Plotclash: reports the overlapping parcels of two neighbouring communes.
#include <QApplication>

#include "common/ui/form_font.h"
#include "tools/plotclash/form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plotclash"));
    land::ui::useFormFont();
    land::plotclash::Form1 form;
    form.show();
    return QApplication::exec();
}
