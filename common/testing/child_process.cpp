#include "common/testing/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>

#include "common/system_reason.h"

namespace land::testing {

std::string ChildEnd::outcome() const {
    if (exited && code == 0) return said;
    if (exited) return "exit " + std::to_string(code) + (said.empty() ? "" : ": " + said);
    if (timedOut) return "still running after its time: killed";
    if (signal) return "signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
    return said;
}

ChildEnd inChild(const std::function<std::string()>& work, std::chrono::seconds limit) {
    ChildEnd end;
    int ends[2];
    if (::pipe(ends) != 0) {
        end.said = "pipe: " + systemReason(errno);
        return end;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        end.said = "fork: " + systemReason(errno);
        ::close(ends[0]);
        ::close(ends[1]);
        return end;
    }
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
        for (size_t done = 0; done < said.size();) {
            const ssize_t n = ::write(ends[1], said.data() + done, said.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(code);
    }
    ::close(ends[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    };
    // What it says, until it closes its end of the pipe (it ends) or its time is up.
    char buffer[512];
    for (pollfd p{ends[0], POLLIN, 0}; left().count() > 0;) {
        const int ready = ::poll(&p, 1, static_cast<int>(left().count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        end.said.append(buffer, static_cast<size_t>(n));
    }
    ::close(ends[0]);
    int status = 0;
    pid_t waited = 0;
    while ((waited = ::waitpid(pid, &status, WNOHANG)) == 0 && left().count() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (waited == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        end.timedOut = true;
        return end;
    }
    if (waited < 0) return end;
    if (WIFEXITED(status)) {
        end.exited = true;
        end.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    return end;
}

}  // namespace land::testing
