#pragma once
// The one wait for a file another program holds, used wherever this system
// meets one: a shapefile set's lock (common/map/data/set_lock.cpp), an SQLite
// file another connection locks (common/db/sqlite_session.cpp), a row or
// table of the MariaDB target another client locks (common/db/maria_session.cpp,
// named by the database's name). Every wait
// ends: at the bound of its action (two minutes, counted from the action's
// first wait, so that an action that waits again after giving up does not
// wait twice as long), at a shorter limit of its own, or at once when the
// thread's wait hook says the window that waits was closed. The hook is the
// thread's own: a window's thread gives one that keeps the window answering.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace land {

// How long one action waits in all for other programs.
inline constexpr std::chrono::milliseconds kOtherProgramWait{std::chrono::minutes(2)};

// The bound in force: kOtherProgramWait, or what a test set.
std::chrono::milliseconds otherProgramWaitBound();
// For tests: waits bounded by `bound` (zero gives kOtherProgramWait back).
void setOtherProgramWaitBound(std::chrono::milliseconds bound);

// How the calling thread waits: `waiting` is called with the held file's name
// about every 20 ms for as long as a wait lasts, and with an empty name once
// when it ends. It gives false when the wait must end at once (the window
// that waits was closed): the wait is then cancelled. For the calling thread
// only; an empty function removes it.
using OtherProgramWaitHook = std::function<bool(std::string_view file)>;
void setOtherProgramWaitHook(OtherProgramWaitHook waiting);
// Whether the calling thread has a hook.
bool hasOtherProgramWaitHook();

// One action of the user (a batch and its commits, an opening, a step of the
// conversion): the waits within it share one bound, counted from the first.
// Actions nest; the outermost counts. For the calling thread.
class WaitingAction {
public:
    WaitingAction();
    ~WaitingAction();
    WaitingAction(const WaitingAction&) = delete;
    WaitingAction& operator=(const WaitingAction&) = delete;
};

// Whether a wait of the calling thread's action was cancelled (its window
// closed during it): what has not begun is not begun, and no change of a set
// begins in the rest of the action. Cleared when the outermost action ends.
bool waitCancelled();

// Marks the calling thread's action as begun writing (a set swapped in, a
// record written in place, a database transaction committed): from here to
// its end a close of the window that waits no longer cancels the action's
// waits, so that what has begun finishes and says so. Nothing outside an
// action.
void actionBeganWriting();
// Whether the calling thread's action has begun writing.
bool actionWriting();
// Runs `done` once the calling thread's outermost action has ended (at once
// outside an action): a window closed during an action that had begun
// writing closes after it has said what it did.
void whenActionEnds(std::function<void()> done);

// One wait for `file` (the name said to the hook). Ask again() each time the
// file is found held.
class OtherProgramWait {
public:
    // `limit`: a bound of this wait's own, shorter than the action's (an
    // opening that names a held file after about two seconds).
    explicit OtherProgramWait(std::string file, std::optional<std::chrono::milliseconds> limit = {});
    ~OtherProgramWait();
    OtherProgramWait(const OtherProgramWait&) = delete;
    OtherProgramWait& operator=(const OtherProgramWait&) = delete;

    // False when the wait is over: past its bound, or cancelled. Otherwise
    // the hook runs and the thread waits out the rest of about 20 ms.
    bool again();
    bool cancelled() const { return m_cancelled; }
    // Whether its bound has passed.
    bool over() const;
    // How long it waited, in whole seconds, for the message that says so.
    long secondsWaited() const;

private:
    std::string m_file;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_until;
    bool m_waited = false;
    bool m_cancelled = false;
};

// The failure of a wait that ended without the file: ErrorKind::Cancelled
// when its window was closed, else `held` (the file still held at the bound).
// `what` says what could not be done; the message adds why, in English.
Status waitFailure(const OtherProgramWait& wait, ErrorKind held, const std::string& file, const std::string& what);

// Whether a set's wait ended without its lock: held past the bound, or cancelled.
inline bool setWaitGaveUp(const Status& status) {
    return status.kind() == ErrorKind::SetBusy || status.kind() == ErrorKind::Cancelled;
}

}  // namespace land
