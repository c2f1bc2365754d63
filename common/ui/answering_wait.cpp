#include "common/ui/answering_wait.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <vector>

#include "common/other_program_wait.h"

namespace land::ui {

namespace {

// The thread's AnsweringWaits, the last made last: the hook is the last one's,
// and when it goes the one made before it (still standing) has the hook again
// (the import window closing gives the main window its hook back).
thread_local std::vector<AnsweringWait*> t_standing;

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

AnsweringWait::AnsweringWait(QWidget* window, std::function<void(const QString& file)> note)
    : m_window(window), m_note(std::move(note)) {
    t_standing.push_back(this);
    setOtherProgramWaitHook([this](std::string_view file) { return waiting(file); });
}

AnsweringWait::~AnsweringWait() {
    if (m_waiting) QCoreApplication::instance()->removeEventFilter(this);
    const bool last = !t_standing.empty() && t_standing.back() == this;
    t_standing.erase(std::remove(t_standing.begin(), t_standing.end(), this), t_standing.end());
    if (!last) return;
    if (t_standing.empty()) {
        setOtherProgramWaitHook({});
        return;
    }
    AnsweringWait* const before = t_standing.back();
    setOtherProgramWaitHook([before](std::string_view file) { return before->waiting(file); });
}

bool AnsweringWait::waiting(std::string_view file) {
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
    if (event->type() == QEvent::Close && m_window && watched == m_window->window()) {
        m_closeAsked = true;  // the wait ends cancelled, and the window closes after it
        event->ignore();
        return true;
    }
    return false;
}

}  // namespace land::ui
