#include "common/ui/answering_wait.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>

#include "common/other_program_wait.h"

namespace land::ui {

namespace {

// The hook the thread has: the last AnsweringWait made; one that goes after a
// later one was made leaves the later one's in place.
thread_local const AnsweringWait* t_current = nullptr;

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
    t_current = this;
    setOtherProgramWaitHook([this](std::string_view file) { return waiting(file); });
}

AnsweringWait::~AnsweringWait() {
    if (m_waiting) QCoreApplication::instance()->removeEventFilter(this);
    if (t_current != this) return;
    t_current = nullptr;
    setOtherProgramWaitHook({});
}

bool AnsweringWait::waiting(std::string_view file) {
    if (file.empty()) {
        if (!m_waiting) return true;
        m_waiting = false;
        QCoreApplication::instance()->removeEventFilter(this);
        if (m_note) m_note({});
        if (m_closeAsked && m_window) {
            m_closeAsked = false;
            QMetaObject::invokeMethod(m_window->window(), &QWidget::close, Qt::QueuedConnection);
        }
        return true;
    }
    if (!m_waiting) {
        m_waiting = true;
        QCoreApplication::instance()->installEventFilter(this);
        if (m_note) m_note(QString::fromUtf8(file.data(), qsizetype(file.size())));
    }
    // the window answers: painted, moved, its timers run; input is dropped below
    if (!m_closeAsked) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !m_closeAsked && m_window;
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
