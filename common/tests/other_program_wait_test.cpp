// The one wait for another program: its hook is the waiting thread's own, a
// close said through the hook cancels it, and the waits of one action share
// one bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/other_program_wait.h"

namespace land {
namespace {

using namespace std::chrono_literals;

// A bound short enough for a test; given back after it.
struct ShortBound {
    explicit ShortBound(std::chrono::milliseconds bound) { setOtherProgramWaitBound(bound); }
    ~ShortBound() { setOtherProgramWaitBound(0ms); }
};

// Waits for `file` until the wait gives up; the number of rounds.
int waitOut(const std::string& file, std::optional<std::chrono::milliseconds> limit = {}) {
    OtherProgramWait wait(file, limit);
    int rounds = 0;
    while (wait.again()) ++rounds;
    return rounds;
}

TEST(OtherProgramWait, TheHookIsTheWaitingThreadsOwnAndHearsTheEndOnce) {
    const ShortBound bound(150ms);
    std::vector<std::string> heard;
    setOtherProgramWaitHook([&](std::string_view file) {
        heard.emplace_back(file);
        return true;
    });
    // a worker's wait calls the worker's hook, never this thread's
    std::atomic<int> workerCalls{0};
    std::atomic<bool> workerEndHeard{false};
    std::thread worker([&] {
        setOtherProgramWaitHook([&](std::string_view file) {
            if (file.empty())
                workerEndHeard = true;
            else
                ++workerCalls;
            return true;
        });
        waitOut("worker.shp");
        setOtherProgramWaitHook({});
    });
    worker.join();
    EXPECT_TRUE(heard.empty()) << "the window's hook ran on another thread";
    EXPECT_GE(workerCalls.load(), 1);
    EXPECT_TRUE(workerEndHeard.load());
    // a thread without a hook waits all the same, and this one's own wait is heard
    std::thread plain([] { waitOut("plain.shp"); });
    plain.join();
    EXPECT_TRUE(heard.empty());
    waitOut("own.shp");
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard.front(), "own.shp");
    EXPECT_EQ(heard.back(), "") << "the end of the wait is said";
    EXPECT_EQ(std::count(heard.begin(), heard.end(), std::string()), 1);
    setOtherProgramWaitHook({});
}

TEST(OtherProgramWait, AHookThatSaysTheWindowClosedCancelsTheWaitAndTheRestOfItsAction) {
    int calls = 0;
    setOtherProgramWaitHook([&](std::string_view file) {
        if (!file.empty()) ++calls;
        return calls < 3;
    });
    {
        const WaitingAction action;
        OtherProgramWait wait("thua.shp");
        while (wait.again()) {
        }
        EXPECT_TRUE(wait.cancelled());
        EXPECT_EQ(calls, 3);
        const Status failed = waitFailure(wait, ErrorKind::SetBusy, "thua.shp", "The lock cannot be taken");
        EXPECT_EQ(failed.kind(), ErrorKind::Cancelled);
        EXPECT_EQ(failed.file(), "thua.shp");
        EXPECT_TRUE(waitCancelled());
        // a later wait of the same action does not begin
        OtherProgramWait later("thua.dbf");
        EXPECT_FALSE(later.again());
        EXPECT_TRUE(later.cancelled());
        EXPECT_EQ(calls, 3);
    }
    EXPECT_FALSE(waitCancelled()) << "the next action begins afresh";
    setOtherProgramWaitHook({});
}

// A commit that gives up at the bound and then reads the set again (which
// waits too) is one action: its second wait ends with the first's bound.
TEST(OtherProgramWait, TheWaitsOfOneActionShareOneBound) {
    const ShortBound bound(300ms);
    std::vector<std::chrono::steady_clock::time_point> ends;
    {
        const WaitingAction action;
        waitOut("thua.shp");
        ends.push_back(std::chrono::steady_clock::now());
        const WaitingAction inner;  // nested: the outer one counts
        OtherProgramWait again("thua.shp");
        EXPECT_FALSE(again.again()) << "a second wait of the action past its bound does not wait";
        EXPECT_FALSE(again.cancelled());
        EXPECT_EQ(waitFailure(again, ErrorKind::SetBusy, "thua.shp", "x").kind(), ErrorKind::SetBusy);
    }
    // outside an action each wait has its bound, and a limit of its own shortens it
    EXPECT_GE(waitOut("a.shp"), 1);
    EXPECT_GE(waitOut("b.shp"), 1);
    OtherProgramWait brief("c.mdb", 0ms);
    EXPECT_FALSE(brief.again());
}

}  // namespace
}  // namespace land
