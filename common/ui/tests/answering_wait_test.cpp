// A window's answering wait: the thread's hook is the last window's, and
// given back to the window before when that one goes.
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>

#include "common/other_program_wait.h"
#include "common/ui/answering_wait.h"
#include "common/ui/tests/test_app.h"

namespace land::ui {
namespace {

void waitOut(const char* file) {
    OtherProgramWait wait(file, std::chrono::milliseconds(30));
    while (wait.again()) {
    }
}

// The import window opened over Landdesk's main window and closed again: the
// main window's waits answer and show their note as before.
TEST(AnsweringWait, AWindowGoneGivesTheHookBackToTheWindowBefore) {
    testing::testApp();
    QWidget main;
    QWidget second;
    QStringList notes;
    const AnsweringWait mainWait(&main, [&](const QString& file) { notes << QStringLiteral("main:") + file; });
    {
        const AnsweringWait secondWait(&second,
                                       [&](const QString& file) { notes << QStringLiteral("second:") + file; });
        waitOut("a.mdb");
    }
    waitOut("b.shp");
    EXPECT_EQ(notes, QStringList({QStringLiteral("second:a.mdb"), QStringLiteral("second:"),
                                  QStringLiteral("main:b.shp"), QStringLiteral("main:")}));
}

}  // namespace
}  // namespace land::ui
