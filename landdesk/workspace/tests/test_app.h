#pragma once
// The Qt application of the window tests (offscreen platform, set by the test
// environment), created once per test program, with Landdesk's name and
// version and the form font as main() sets them.

#include <QApplication>
#include <QTemporaryDir>

#include "common/ui/form_font.h"

namespace land::desk::test {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "landdesk_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        auto* a = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Landdesk"));
        QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
        ui::useFormFont();
        return a;
    }();
    return *instance;
}

inline std::string str(const QTemporaryDir& dir) { return dir.path().toStdString(); }

}  // namespace land::desk::test
