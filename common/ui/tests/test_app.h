#pragma once
// The one QApplication of a test program, made on first use (tests run under
// the offscreen platform).

#include <QApplication>

namespace land::ui::testing {

inline QApplication& testApp() {
    static int argc = 1;
    static char name[] = "landsuite-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Landsuite"));
        return a;
    }();
    return *app;
}

}  // namespace land::ui::testing
