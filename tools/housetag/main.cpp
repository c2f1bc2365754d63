// Housetag: gives houses the map-sheet and parcel numbers of the parcels they
// stand in.
#include <QApplication>

#include "common/ui/form_font.h"
#include "tools/housetag/form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Housetag"));
    land::ui::useFormFont();
    land::housetag::Form1 form;
    form.show();
    return QApplication::exec();
}
