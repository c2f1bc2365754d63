#pragma once
// A window that waits for a file another program holds (common/other_program_wait.h)
// keeps answering: it paints, moves and its timers run, while the user's input
// is dropped, neither acted on during the wait nor replayed after it onto
// something the user did not see. A close of the window during the wait (its
// close button, Alt+F4, a close by the program itself or the desktop) cancels
// the wait, so that what has not begun is not begun, and closes the window
// once the action is over, when no code of the wait runs on it any more. In
// an action that has begun writing (actionWriting) the close cancels nothing:
// the wait goes on, the window answering, and the window closes once the
// action has said what it did. Any other window of the program closed during
// the wait closes once it is over too, without ending it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string_view>
#include <vector>

#include "common/other_program_wait.h"

namespace land::ui {

class AnsweringWait : public QObject {
public:
    // When the window's waits are the thread's: from now until it goes (a
    // main window, a window made for one action), or only while an action of
    // the window runs (`Acting`): a window that stays made while the user
    // works elsewhere (an import window) never answers for another's wait.
    enum class Hook { Standing, WhileActing };
    // Gives the calling thread's wait hook for `window`, as `hook` says.
    // `note` is told the held file's name when a wait begins and an empty
    // name when it ends (a note in a status or progress bar).
    AnsweringWait(QWidget* window, std::function<void(const QString& file)> note, Hook hook = Hook::Standing);
    ~AnsweringWait() override;
    AnsweringWait(const AnsweringWait&) = delete;
    AnsweringWait& operator=(const AnsweringWait&) = delete;

    // Whether the window was closed during a wait not yet over (its close follows).
    bool closedDuringWait() const { return m_closeAsked; }

    // One action of the window (a choice, a pick, a run): its waits share one
    // bound (WaitingAction) and are this window's, which answers, shows the
    // note and is cancelled by its own close, whatever window was made last.
    class Acting {
    public:
        explicit Acting(AnsweringWait& wait);
        ~Acting();
        Acting(const Acting&) = delete;
        Acting& operator=(const Acting&) = delete;

    private:
        WaitingAction m_action;
        AnsweringWait* m_wait;
    };

    // The thread's hook while this window answers (see setOtherProgramWaitHook).
    bool answer(std::string_view file);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    std::function<void(const QString&)> m_note;
    bool m_waiting = false;
    bool m_closeAsked = false;
    std::vector<QPointer<QWidget>> m_closesHeld;  // other windows closed during the wait
};

}  // namespace land::ui
