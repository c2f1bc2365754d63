/*
 * Runs test work in a forked child and reports how it ended. startChild forks with a pipe: the
 * child writes the string its work returns into the pipe and leaves with _exit, while the parent
 * keeps the read end, the pid and a deadline in a RunningChild. wait() reads the pipe until the
 * child closes it or the deadline passes, then reaps the child, killing it if it still runs.
 * holdLockFile builds on startChild with a second pipe that reports the lock as held and a socket
 * pair through which letGo() ends the hold early.
 */
#include "common/testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>

#include "common/system_reason.h"

namespace land::testing {

// Checks run in this order: a clean exit gives only what the work said; a nonzero exit, e.g. code
// 42 with said "half", gives "exit 42: half"; then a timeout, then a signal; a child that never
// started falls through to the reason kept in said.
std::string ChildEnd::outcome() const {
    if (exited && code == 0) return said;
    if (exited) return "exit " + std::to_string(code) + (said.empty() ? "" : ": " + said);
    if (timedOut) return "still running after its time: killed";
    if (signal) return "signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
    return said;
}

// On a failed pipe or fork the returned object keeps m_pid at -1, so wait() returns m_end: code -1
// with the reason in said.
RunningChild startChild(const std::function<std::string()>& work, std::chrono::seconds limit) {
    RunningChild child;
    int ends[2];
    if (::pipe(ends) != 0) {
        child.m_end.said = "pipe: " + systemReason(errno);
        return child;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        child.m_end.said = "fork: " + systemReason(errno);
        ::close(ends[0]);
        ::close(ends[1]);
        return child;
    }
    // Child side: an exception from the work becomes code 1 with its message, and _exit skips the
    // destructors and exit handlers of the test process.
    if (pid == 0) {
        ::close(ends[0]);
        std::string said;
        int code = 0;
        try {
            said = work();
        } catch (const std::exception& e) {
            said = std::string("exception: ") + e.what();
            code = 1;
        }
        // Writes in a loop because write may take only part of the text; a failing write stops the
        // loop, and the parent then sees only what got through.
        for (size_t done = 0; done < said.size();) {
            const ssize_t n = ::write(ends[1], said.data() + done, said.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(code);
    }
    ::close(ends[1]);
    // The parent's copy of the write end is closed above, so the reads in wait() see end of file
    // once the child ends.
    child.m_pid = pid;
    child.m_said = ends[0];
    child.m_deadline = std::chrono::steady_clock::now() + limit;
    return child;
}

// The moved-from object gets -1 in all three handles, so its destructor neither sends, closes nor
// waits.
RunningChild::RunningChild(RunningChild&& other) noexcept
    : m_pid(other.m_pid),
      m_said(other.m_said),
      m_letGo(other.m_letGo),
      m_deadline(other.m_deadline),
      m_end(std::move(other.m_end)) {
    other.m_pid = -1;
    other.m_said = -1;
    other.m_letGo = -1;
}

// letGo first, so a lock holder still within its hold ends now and the wait below does not last
// the whole hold.
RunningChild::~RunningChild() {
    letGo();
    if (m_pid > 0) (void)wait();
}

void RunningChild::letGo() {
    if (m_letGo < 0) return;
    // a byte, not only the close: a child forked since holds this end too;
    // never a SIGPIPE when the holder has already ended
    (void)!::send(m_letGo, "g", 1, MSG_NOSIGNAL);
    ::close(m_letGo);
    m_letGo = -1;
}

// m_pid is cleared before anything else, so a second wait, or the destructor after a wait, returns
// the stored m_end without reaping again.
ChildEnd RunningChild::wait() {
    if (m_pid <= 0) return m_end;
    ChildEnd end;
    const pid_t pid = m_pid;
    m_pid = -1;
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
    };
    // What it says, until it closes its end of the pipe (it ends) or its time is up.
    char buffer[512];
    // Each poll waits at most the time left until m_deadline; an interrupted poll or read is
    // retried, and a timeout, error or read of 0 (the child closed its end) ends the loop.
    for (pollfd p{m_said, POLLIN, 0}; left().count() > 0;) {
        const int ready = ::poll(&p, 1, static_cast<int>(left().count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = ::read(m_said, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        end.said.append(buffer, static_cast<size_t>(n));
    }
    ::close(m_said);
    m_said = -1;
    int status = 0;
    pid_t waited = 0;
    // waitpid is polled every 5 ms rather than blocking, so the deadline still holds when the pipe
    // closed but the process has not yet ended.
    while ((waited = ::waitpid(pid, &status, WNOHANG)) == 0 && left().count() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Still running at the deadline: killed and reaped so no zombie stays, and reported as timed
    // out together with what it had said so far.
    if (waited == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        end.timedOut = true;
        return end;
    }
    // A waitpid error leaves the defaults: not exited, code -1, no signal.
    if (waited < 0) return end;
    if (WIFEXITED(status)) {
        end.exited = true;
        end.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    return end;
}

ChildEnd inChild(const std::function<std::string()>& work, std::chrono::seconds limit) {
    return startChild(work, limit).wait();
}

RunningChild holdLockFile(const std::filesystem::path& lock, std::chrono::milliseconds hold) {
    int held[2];
    int letGo[2];
    // When either channel cannot be made, the result is a child whose work returns "no lock" at
    // once, the same outcome as a holder that failed to lock.
    if (::pipe(held) != 0) return startChild([] { return std::string("no lock"); });
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, letGo) != 0) {
        ::close(held[0]);
        ::close(held[1]);
        return startChild([] { return std::string("no lock"); });
    }
    RunningChild holder = startChild(
        [&] {
            ::close(letGo[1]);
            // This descriptor stays open until the child's _exit, which is what lets the flock go.
            const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return std::string("no lock");
            (void)!::write(held[1], "h", 1);
            // held for `hold`, or until the parent closes its end of the pipe
            const auto until = std::chrono::steady_clock::now() + hold;
            // Any readiness on the socket, the "g" byte from letGo or end of file when the
            // parent's end closes, ends the hold early; a poll that times out ends it at `hold`.
            for (pollfd p{letGo[0], POLLIN, 0};;) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
                if (left.count() <= 0) break;
                const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
                if (ready < 0 && errno == EINTR) continue;
                if (ready != 0) break;
            }
            return std::string("released");
        },
        std::chrono::seconds(20) + std::chrono::duration_cast<std::chrono::seconds>(hold));
    ::close(held[1]);
    ::close(letGo[0]);
    // The parent keeps its socket end for letGo; its copies of the other ends are closed above, so
    // the read below returns 0 if the child ends without writing.
    holder.m_letGo = letGo[1];
    char c = 0;
    (void)!::read(held[0], &c, 1);  // 0 once the child ended without the lock
    ::close(held[0]);
    return holder;
}

}  // namespace land::testing
