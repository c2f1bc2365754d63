#include "common/windows/set_wait_note.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStatusBar>

#include "common/map/data/set_swap.h"

namespace land::windows {
namespace {

// The note whose hook the thread has: the last made. One that goes after a
// later one was made leaves the later one's hook in place.
thread_local const SetWaitNote* t_current = nullptr;

}  // namespace

SetWaitNote::SetWaitNote(QStatusBar* bar) {
    t_current = this;
    map::setSetWaitHook([bar = QPointer<QStatusBar>(bar), noted = false](std::string_view set) mutable {
        if (set.empty()) {
            if (noted && bar) bar->clearMessage();
            noted = false;
            return;
        }
        if (!noted && bar)
            bar->showMessage(QString::fromUtf8(kSetWaitNote).arg(QString::fromUtf8(set.data(), qsizetype(set.size()))));
        noted = true;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    });
}

SetWaitNote::~SetWaitNote() {
    if (t_current != this) return;
    t_current = nullptr;
    map::setSetWaitHook({});
}

}  // namespace land::windows
