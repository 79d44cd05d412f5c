// Whether a process has ended, as the desktop service asks it before it frees
// what a client left on the X server: only a process that no longer exists
// at all counts, never one that merely cannot be signalled or waits to be
// reaped.
#include "platform/processes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillora::platform {
namespace {

// A child that has exited, reaped or left a zombie.
int endedChild(bool reap) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    if (reap) {
        int status = 0;
        ::waitpid(child, &status, 0);
    } else {
        siginfo_t info{};
        // Waits for the exit without reaping it.
        ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
    }
    return child;
}

TEST(ProcessesTest, OnlyAProcessThatNoLongerExistsHasEnded) {
    const int zombie = endedChild(false);
    struct Case {
        const char* name;
        int pid;
        bool ended;
    };
    const Case cases[] = {
        {"this process", currentProcessId(), false},
        {"init, of another user when not run as root", 1, false},
        {"an exited child not yet reaped", zombie, false},
        {"a reaped child", endedChild(true), true},
        {"no process id", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(processEnded(c.pid), c.ended);
    }
    int status = 0;
    ::waitpid(zombie, &status, 0);
}

}  // namespace
}  // namespace quillora::platform
