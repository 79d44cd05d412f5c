// The guarantees the end-to-end tests lean on: a program that cannot start
// says so, and a started one does not outlive the test that started it, even
// when the test itself is killed (as CTest does at its time limit).
#include "tests/support/background_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_folder.h"

namespace quillora::testing {
namespace {

bool runs(pid_t pid) {
    // A zombie has no cmdline; a reaped process has no folder at all.
    const std::string status = readFile("/proc/" + std::to_string(pid) + "/stat");
    return !status.empty() && status.find(") Z ") == std::string::npos;
}

TEST(BackgroundProcessTest, AProgramThatCannotStartIsNotStarted) {
    TempFolder folder;
    BackgroundProcess missing(folder / "no-such-program", {}, {}, folder / "err");
    EXPECT_FALSE(missing.started());
    EXPECT_EQ(missing.waitForExit(std::chrono::milliseconds(0)), std::nullopt);
}

TEST(BackgroundProcessTest, ItsOutputAndExitCodeReachTheTest) {
    TempFolder folder;
    BackgroundProcess shell("/bin/sh", {"-c", "read line; echo \"got $line\"; exit 3"}, {},
                            folder / "err");
    ASSERT_TRUE(shell.started());
    shell.writeLine("word");
    EXPECT_EQ(shell.readLine(), "got word");
    EXPECT_EQ(shell.waitForExit(), 3);
}

TEST(BackgroundProcessTest, ItEndsWhenTheTestThatStartedItIsKilled) {
    TempFolder folder;
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        BackgroundProcess sleeper("/bin/sleep", {"600"}, {}, folder / "err");
        const pid_t pid = sleeper.pid();
        (void)!write(report[1], &pid, sizeof pid);
        pause();
        _exit(0);
    }
    close(report[1]);
    pid_t sleeper = -1;
    ASSERT_EQ(read(report[0], &sleeper, sizeof sleeper), static_cast<ssize_t>(sizeof sleeper));
    close(report[0]);
    ASSERT_GT(sleeper, 0);
    EXPECT_TRUE(runs(sleeper));

    kill(test, SIGKILL);
    waitpid(test, nullptr, 0);
    EXPECT_TRUE(eventually([&] { return !runs(sleeper); }));
}

}  // namespace
}  // namespace quillora::testing
