#pragma once
// The one QApplication of a test program, made on first use (tests run under
// the offscreen platform), with the form font as the programs have it.

#include <QApplication>

#include "common/ui/form_font.h"

namespace land::ui::testing {

inline QApplication& testApp() {
    static int argc = 1;
    static char name[] = "landsuite-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Landsuite"));
        useFormFont();
        return a;
    }();
    return *app;
}

}  // namespace land::ui::testing
