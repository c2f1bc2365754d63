#include "common/ui/answering_wait.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <utility>
#include <vector>

#include "common/other_program_wait.h"

namespace land::ui {

namespace {

// The thread's AnsweringWaits that answer now, the last made (or the last to
// begin an action) last: the hook is the last one's, and when it goes (or its
// action ends) the one before it has the hook again (the import window's pick
// over, or the window closing, gives the main window its hook back).
thread_local std::vector<AnsweringWait*> t_standing;

// Gives the thread's hook to the last answering window, or none.
void hookToLast() {
    if (t_standing.empty()) {
        setOtherProgramWaitHook({});
        return;
    }
    AnsweringWait* const last = t_standing.back();
    setOtherProgramWaitHook([last](std::string_view file) { return last->answer(file); });
}

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
    }
}

}  // namespace

AnsweringWait::AnsweringWait(QWidget* window, std::function<void(const QString& file)> note, Hook hook)
    : m_window(window), m_note(std::move(note)) {
    if (hook == Hook::WhileActing) return;
    t_standing.push_back(this);
    hookToLast();
}

AnsweringWait::~AnsweringWait() {
    if (m_waiting) QCoreApplication::instance()->removeEventFilter(this);
    t_standing.erase(std::remove(t_standing.begin(), t_standing.end(), this), t_standing.end());
    hookToLast();
}

AnsweringWait::Acting::Acting(AnsweringWait& wait) : m_wait(&wait) {
    t_standing.push_back(m_wait);
    hookToLast();
}

AnsweringWait::Acting::~Acting() {
    // its own entry, the last of this window's (actions nest)
    const auto at = std::find(t_standing.rbegin(), t_standing.rend(), m_wait);
    if (at != t_standing.rend()) t_standing.erase(std::next(at).base());
    hookToLast();
}

bool AnsweringWait::answer(std::string_view file) {
    if (file.empty()) {
        if (!m_waiting) return true;
        m_waiting = false;
        QCoreApplication::instance()->removeEventFilter(this);
        if (m_note) m_note({});
        if (m_closeAsked && m_window) {
            m_closeAsked = false;
            // An action that has begun writing says what it did before its window goes.
            whenActionEnds([window = QPointer<QWidget>(m_window->window())] {
                if (window) QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
            });
        }
        // other windows closed meanwhile close once the action is over: the
        // action's own code (its message, its next wait) never runs on a freed window
        for (const QPointer<QWidget>& held : std::exchange(m_closesHeld, {}))
            whenActionEnds([held] {
                if (held) QMetaObject::invokeMethod(held.data(), &QWidget::close, Qt::QueuedConnection);
            });
        return true;
    }
    if (!m_waiting) {
        m_waiting = true;
        QCoreApplication::instance()->installEventFilter(this);
        if (m_note) m_note(QString::fromUtf8(file.data(), qsizetype(file.size())));
    }
    // A close cancels the wait, unless the action has begun writing: that one
    // finishes, the window answering, and the window closes after it.
    const auto cancelled = [this] { return m_closeAsked && !actionWriting(); };
    // the window answers: painted, moved, its timers run; input is dropped below
    if (!cancelled()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !cancelled() && m_window;
}

bool AnsweringWait::eventFilter(QObject* watched, QEvent* event) {
    if (!m_waiting) return false;
    if (isInput(event->type())) return true;  // dropped: a click on a window that waits does nothing
    if (event->type() != QEvent::Close || !watched->isWidgetType()) return false;
    auto* const closing = static_cast<QWidget*>(watched);
    if (m_window && closing == m_window->window()) {
        m_closeAsked = true;  // the wait ends cancelled, and the window closes after it
    } else if (closing->windowType() == Qt::Window || closing->windowType() == Qt::Dialog) {
        // Another window of the program (the main window, while an import
        // window's action waits) closes once the wait is over: its closing
        // may free the window whose code waits.
        if (std::find(m_closesHeld.begin(), m_closesHeld.end(), closing) == m_closesHeld.end())
            m_closesHeld.emplace_back(closing);
    } else {
        return false;
    }
    event->ignore();
    return true;
}

}  // namespace land::ui
