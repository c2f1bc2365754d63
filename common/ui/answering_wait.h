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
// action has said what it did.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string_view>

namespace land::ui {

class AnsweringWait : public QObject {
public:
    // Gives the calling thread's wait hook for `window` until it goes.
    // `note` is told the held file's name when a wait begins and an empty
    // name when it ends (a note in a status or progress bar).
    AnsweringWait(QWidget* window, std::function<void(const QString& file)> note);
    ~AnsweringWait() override;
    AnsweringWait(const AnsweringWait&) = delete;
    AnsweringWait& operator=(const AnsweringWait&) = delete;

    // Whether the window was closed during a wait not yet over (its close follows).
    bool closedDuringWait() const { return m_closeAsked; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool waiting(std::string_view file);

    QPointer<QWidget> m_window;
    std::function<void(const QString&)> m_note;
    bool m_waiting = false;
    bool m_closeAsked = false;
};

}  // namespace land::ui
