/*
 * Bounds how long a thread waits for a file that another program holds. Polling rounds call a
 * per-thread hook, which can cancel the wait. A WaitingAction opened on a thread makes every wait
 * inside it share one deadline and one cancellation, and defers callbacks until the outermost
 * action ends. The bound itself is shared by all threads through an atomic.
 */
#include "common/other_program_wait.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace land {

namespace {

using Clock = std::chrono::steady_clock;

// A value of 0 or less means no bound has been set, and otherProgramWaitBound falls back to
// kOtherProgramWait.
std::atomic<long long> g_boundMs{0};

// The calling thread's hook and action: each thread its own, so that a
// window's hook never runs on a worker thread that waits.
thread_local OtherProgramWaitHook t_hook;
// Nesting depth of WaitingAction on this thread; only the outermost action's end resets the state
// below.
thread_local int t_actions = 0;
// Set by the first wait inside an action. Example: with a 10 s bound, a wait begun at 0 s and one
// begun at 7 s both end at 10 s, not 17 s.
thread_local std::optional<Clock::time_point> t_actionUntil;
thread_local bool t_cancelled = false;
thread_local bool t_writing = false;
thread_local std::vector<std::function<void()>> t_atEnd;

}  // namespace

std::chrono::milliseconds otherProgramWaitBound() {
    const long long set = g_boundMs.load();
    return set > 0 ? std::chrono::milliseconds(set) : kOtherProgramWait;
}

void setOtherProgramWaitBound(std::chrono::milliseconds bound) { g_boundMs.store(bound.count()); }

void setOtherProgramWaitHook(OtherProgramWaitHook waiting) { t_hook = std::move(waiting); }

bool hasOtherProgramWaitHook() { return static_cast<bool>(t_hook); }

WaitingAction::WaitingAction() { ++t_actions; }

WaitingAction::~WaitingAction() {
    if (--t_actions > 0) return;
    t_actionUntil.reset();
    t_cancelled = false;
    t_writing = false;
    // The list is emptied before the callbacks run; t_actions is already 0, so a callback that
    // calls whenActionEnds runs its own callback at once.
    for (const auto& done : std::exchange(t_atEnd, {})) done();
}

bool waitCancelled() { return t_cancelled; }

void actionBeganWriting() {
    if (t_actions > 0) t_writing = true;
}

bool actionWriting() { return t_writing; }

void whenActionEnds(std::function<void()> done) {
    // Outside any action the callback runs immediately.
    if (t_actions > 0)
        t_atEnd.push_back(std::move(done));
    else
        done();
}

OtherProgramWait::OtherProgramWait(std::string file, std::optional<std::chrono::milliseconds> limit)
    : m_file(std::move(file)), m_start(Clock::now()) {
    Clock::time_point until = m_start + otherProgramWaitBound();
    if (t_actions > 0) {
        if (!t_actionUntil) t_actionUntil = until;
        until = *t_actionUntil;
    }
    // The limit can only shorten the deadline, never extend it.
    if (limit) until = std::min(until, m_start + *limit);
    m_until = until;
    // A wait started after the action was cancelled fails on its first again().
    m_cancelled = t_cancelled;
}

OtherProgramWait::~OtherProgramWait() {
    // a copy: the hook may remove itself while it runs (its window going)
    if (const OtherProgramWaitHook hook = t_hook; m_waited && hook) hook({});
}

bool OtherProgramWait::again() {
    if (m_cancelled) return false;
    const Clock::time_point round = Clock::now();
    if (round >= m_until) return false;
    m_waited = true;
    // A hook returning false cancels this wait; only inside an action does the cancellation carry
    // to later waits on this thread.
    if (const OtherProgramWaitHook hook = t_hook; hook && !hook(m_file)) {
        m_cancelled = true;
        if (t_actions > 0) t_cancelled = true;
        return false;
    }
    // Rounds start 20 ms apart, capped at the deadline; if the hook took 25 ms, no sleep happens.
    const Clock::time_point next = std::min(round + std::chrono::milliseconds(20), m_until);
    if (Clock::now() < next) std::this_thread::sleep_until(next);
    return true;
}

long OtherProgramWait::secondsWaited() const {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - m_start).count());
}

bool OtherProgramWait::over() const { return Clock::now() >= m_until; }

// Cancellation is reported before `held`. secondsWaited truncates the time, so a 2.9 s wait reads
// as 2 seconds.
Status waitFailure(const OtherProgramWait& wait, ErrorKind held, const std::string& file, const std::string& what) {
    if (wait.cancelled())
        return Status::failure(ErrorKind::Cancelled, file,
                               what + ": the window that waited for another program was closed, so nothing was done.");
    return Status::failure(held, file,
                           what + ": another program still held it when the wait ended, after " +
                               std::to_string(wait.secondsWaited()) + " seconds.");
}

}  // namespace land
