#include "platform/child_process.h"

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/waitable_event.h"
#include "platform/win32_error.h"
#include "tests/support/background_process.h"
#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

using testing::TempFolder;
using namespace std::chrono_literals;

// Gone, or ended and waiting only for a parent other than this test to reap it.
bool hasEnded(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto afterName = line.rfind(')');
    return afterName != std::string::npos && line.compare(afterName, 3, ") Z") == 0;
}

bool exists(int pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

std::unique_ptr<ChildProcess> startOrFail(const std::string& path,
                                          const std::vector<std::string>& arguments) {
    std::unique_ptr<ChildProcess> child;
    EXPECT_EQ(ChildProcess::start(path, arguments, child), kErrorSuccess);
    return child;
}

TEST(ChildProcessTest, ExitCodesOnceEnded) {
    const struct {
        const char* name;
        std::vector<std::string> argv;  // program first
        int expected;
    } cases[] = {
        {"true", {"/bin/true"}, 0},
        {"a bare name, found on PATH", {"false"}, 1},
        {"false", {"/bin/false"}, 1},
        {"exit 7", {"/bin/sh", "-c", "exit 7"}, 7},
        {"killed", {"/bin/sh", "-c", "kill -9 $$"}, 128 + 9},
        {"terminated", {"/bin/sh", "-c", "kill -TERM $$; sleep 5"}, 128 + 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto child = startOrFail(c.argv[0], {c.argv.begin() + 1, c.argv.end()});
        ASSERT_NE(child, nullptr);
        const WaitResult waited = waitForAny({&child->ended()}, 10s);
        ASSERT_EQ(waited.outcome, WaitResult::Outcome::Signalled);
        EXPECT_EQ(child->exitCode(), c.expected);
        // Reaped by the first call; the code stays, and so does the event.
        EXPECT_EQ(child->exitCode(), c.expected);
        EXPECT_FALSE(exists(child->pid()));
        EXPECT_EQ(waitForAny({&child->ended()}, 0ms).outcome, WaitResult::Outcome::Signalled);
    }
}

// The owner's loop waits on the end among its other events.
TEST(ChildProcessTest, TheEndIsSeenAmongOtherEventsAndNotBefore) {
    WaitableEvent other(WaitableEvent::ResetMode::Manual);
    TempFolder temp;
    const std::string go = temp / "go";
    const auto child =
        startOrFail("/bin/sh", {"-c", "while [ ! -e \"$0\" ]; do sleep 0.05; done; exit 3", go});
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(waitForAny({&other, &child->ended()}, 200ms).outcome, WaitResult::Outcome::TimedOut);
    EXPECT_EQ(child->exitCode(), std::nullopt);

    testing::writeFile(go, "");
    const WaitResult waited = waitForAny({&other, &child->ended()}, 10s);
    ASSERT_EQ(waited.outcome, WaitResult::Outcome::Signalled);
    EXPECT_EQ(waited.index, 1u);
    EXPECT_EQ(child->exitCode(), 3);
}

// A player that started helpers of its own ends with all of them.
TEST(ChildProcessTest, TerminateEndsTheChildAndWhatItStarted) {
    TempFolder temp;
    const std::string helperPid = temp / "helper.pid";
    const auto child =
        startOrFail("/bin/sh", {"-c", "sleep 60 & echo $! > \"$0\"; wait", helperPid});
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(testing::eventually([&] { return testing::readFile(helperPid).ends_with("\n"); }));
    const int helper = std::stoi(testing::readFile(helperPid));
    ASSERT_FALSE(hasEnded(helper));

    child->terminate();
    ASSERT_EQ(waitForAny({&child->ended()}, 10s).outcome, WaitResult::Outcome::Signalled);
    EXPECT_EQ(child->exitCode(), 128 + 15);
    EXPECT_TRUE(testing::eventually([&] { return hasEnded(helper); }));
}

// A launcher that starts the real program and exits leaves its group
// running; the group can still be ended, at once when it ignores SIGTERM.
TEST(ChildProcessTest, TheGroupRunsOnAfterTheProgramEndsUntilItIsEnded) {
    const struct {
        const char* name;
        const char* script;  // writes its helper's id to "$0"
        bool ignoresTerm;
    } cases[] = {
        {"forks and exits", "sleep 60 & echo $! > \"$0\"; exit 0", false},
        {"forks, ignores SIGTERM and exits", "trap '' TERM; sleep 60 & echo $! > \"$0\"; exit 0",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const std::string helperPid = temp / "helper.pid";
        const auto child = startOrFail("/bin/sh", {"-c", c.script, helperPid});
        ASSERT_NE(child, nullptr);
        ASSERT_EQ(waitForAny({&child->ended()}, 10s).outcome, WaitResult::Outcome::Signalled);
        EXPECT_EQ(child->exitCode(), 0);
        const int helper = std::stoi(testing::readFile(helperPid));
        ASSERT_FALSE(hasEnded(helper));
        EXPECT_TRUE(child->groupRunning());

        if (c.ignoresTerm) {
            child->kill();
        } else {
            child->terminate();
        }
        EXPECT_TRUE(testing::eventually([&] { return !child->groupRunning(); }));
        EXPECT_TRUE(hasEnded(helper));
    }
}

// A starter that blocks the signals that end it (to take them through its
// own loop) does not pass that on: its child ends at SIGTERM.
TEST(ChildProcessTest, AProgramStartsWithNoSignalBlocked) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigset_t previous;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stop, &previous), 0);
    TempFolder temp;
    const std::string status = temp / "status";
    const auto child =
        startOrFail("/bin/sh", {"-c", "exec grep SigBlk /proc/self/status > \"$0\"", status});
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(waitForAny({&child->ended()}, 10s).outcome, WaitResult::Outcome::Signalled);
    EXPECT_EQ(testing::readFile(status), "SigBlk:\t0000000000000000\n");
}

TEST(ChildProcessTest, StartFailuresAreWindowsErrors) {
    TempFolder temp;
    testing::writeFile(temp / "not-executable", "data");
    const struct {
        std::string path;
        Win32Error expected;
    } cases[] = {
        {temp / "missing", kErrorFileNotFound},
        {"quillora-no-such-program", kErrorFileNotFound},
        {temp / "not-executable", kErrorAccessDenied},
        {temp.path(), kErrorAccessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::unique_ptr<ChildProcess> child;
        EXPECT_EQ(ChildProcess::start(c.path, {}, child), c.expected);
        EXPECT_EQ(child, nullptr);
    }
}

// Dropping a running child neither blocks nor leaves a zombie behind.
TEST(ChildProcessTest, ARunningChildDroppedIsEndedAndReaped) {
    auto child = startOrFail("/bin/sleep", {"60"});
    ASSERT_NE(child, nullptr);
    const int pid = child->pid();
    ASSERT_TRUE(exists(pid));
    child.reset();
    EXPECT_TRUE(testing::eventually([&] { return !exists(pid); }));
}

// A child that ended unnoticed is reaped when dropped.
TEST(ChildProcessTest, AnEndedChildDroppedIsReaped) {
    auto child = startOrFail("/bin/true", {});
    ASSERT_NE(child, nullptr);
    const int pid = child->pid();
    ASSERT_EQ(waitForAny({&child->ended()}, 10s).outcome, WaitResult::Outcome::Signalled);
    ASSERT_TRUE(exists(pid));  // a zombie until reaped
    child.reset();
    EXPECT_FALSE(exists(pid));
}

// A released child outlives its object and is still reaped when it ends.
TEST(ChildProcessTest, AReleasedChildRunsOnAndIsReapedAtItsEnd) {
    TempFolder folder;
    const std::string go = folder / "go";
    auto child = startOrFail("/bin/sh", {"-c", "while [ ! -e '" + go + "' ]; do sleep 0.05; done"});
    ASSERT_NE(child, nullptr);
    const int pid = child->pid();
    std::move(*child).release();
    child.reset();
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(hasEnded(pid));
    std::ofstream(go).put('x');
    EXPECT_TRUE(testing::eventually([&] { return !exists(pid); }));
}

}  // namespace
}  // namespace quillora::platform
