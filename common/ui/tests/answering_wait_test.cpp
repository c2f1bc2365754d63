// A window's answering wait: the thread's hook is the last window's, and
// given back to the window before when that one goes.
#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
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

// Landdesk's main window closed during the first wait of an import window's
// action (it unloads the import window as it closes): it stays until the
// whole action is over, never closing during the action's next wait or its
// closing message, where the import window's code still runs.
TEST(AnsweringWait, AnotherWindowClosedDuringAnActionsWaitClosesOnlyAfterTheAction) {
    testing::testApp();
    QWidget main;
    QWidget import;
    const AnsweringWait mainWait(&main, {});
    AnsweringWait importWait(&import, {}, AnsweringWait::Hook::WhileActing);
    main.show();
    import.show();
    bool mainOpenInTheAction = true;
    {
        const AnsweringWait::Acting acting(importWait);
        QTimer::singleShot(0, &main, [&main] { main.close(); });
        waitOut("a.mdb");                   // the close comes during this wait
        waitOut("b.mdb");                   // a second wait of the same action
        QCoreApplication::processEvents();  // the run's closing message
        mainOpenInTheAction = main.isVisible();
    }
    EXPECT_TRUE(mainOpenInTheAction) << "the main window closed while the import window's action ran";
    QCoreApplication::processEvents();
    EXPECT_FALSE(main.isVisible()) << "the close asked during the wait was not made after the action";
}

}  // namespace
}  // namespace land::ui
