// Parcelclash: reports, cuts and merges overlapping agricultural and residential
// parcels of a commune.
#include <QApplication>

#include "common/ui/form_font.h"
#include "tools/parcelclash/form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parcelclash"));
    land::ui::useFormFont();
    land::parcelclash::Form1 form;
    form.show();
    return QApplication::exec();
}
