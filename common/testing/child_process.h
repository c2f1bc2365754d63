#pragma once
// Work run in a child process, for tests of what a crash or another program
// leaves behind: the child ends with _exit, so no destructor or cleanup of
// the test's runs in it, as after a crash.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace land::testing {

// How a child ended.
struct ChildEnd {
    bool exited = false;    // by exit or _exit, with `code`
    int code = -1;          // the exit code when it exited
    int signal = 0;         // the signal that ended it, when one did
    bool timedOut = false;  // still running at its limit, then killed
    std::string said;       // what the work gave back

    // What the work gave back when the child ended with code 0; otherwise how
    // it ended: "exit 42", "signal 11 (Segmentation fault)", "still running
    // after its time: killed".
    std::string outcome() const;
};

// A child process started by startChild, running while the test goes on
// (another program holding or changing the same files). wait() collects how
// it ended; one not waited for is waited for when the object goes.
class RunningChild {
public:
    RunningChild(RunningChild&& other) noexcept;
    RunningChild& operator=(RunningChild&&) = delete;
    RunningChild(const RunningChild&) = delete;
    ~RunningChild();

    // Waits for the child's end, killing it when it still runs at its limit.
    ChildEnd wait();
    // Tells a lock holder (holdLockFile) to let its lock go now, before its
    // hold is over: a test lets go once it has seen the wait it wants, so
    // that the wait happens however slowly the machine runs the test.
    void letGo();

private:
    friend RunningChild startChild(const std::function<std::string()>& work, std::chrono::seconds limit);
    friend RunningChild holdLockFile(const std::filesystem::path& lock, std::chrono::milliseconds hold);
    RunningChild() = default;
    int m_pid = -1;
    int m_said = -1;   // the parent's end of the pipe the child writes what it says into
    int m_letGo = -1;  // a lock holder's: closed, the child lets its lock go
    std::chrono::steady_clock::time_point m_deadline;
    ChildEnd m_end;  // how a child that could not be started ended
};

// Starts `work` in a child process as inChild does, without waiting for it.
RunningChild startChild(const std::function<std::string()>& work,
                        std::chrono::seconds limit = std::chrono::seconds(60));

// Another program holding the lock file `lock` (made when missing, locked
// with flock) for `hold`, or until letGo() if that comes first, then ending
// with "released", its lock going with it. Returns once the child holds the
// lock; one that could not take it ends with "no lock".
RunningChild holdLockFile(const std::filesystem::path& lock, std::chrono::milliseconds hold);

// Runs `work` in a child process, which writes what `work` gives back to the
// parent and ends with _exit(0). `work` may end the child itself with
// _exit(code) (a seam that stops it at a step). A child still running after
// `limit` is killed. A fork or pipe that fails ends as code -1, saying why.
ChildEnd inChild(const std::function<std::string()>& work, std::chrono::seconds limit = std::chrono::seconds(60));

}  // namespace land::testing
