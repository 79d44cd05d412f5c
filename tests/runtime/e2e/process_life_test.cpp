// Chromium never outlives our process: killed, our process takes Chromium
// and its helpers with it; shut down, it closes Chromium itself.
#include "runtime/runtime.h"
#include "runtime/threads.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace quillora::runtime::testing {
namespace {

// Living (not zombie) processes of process group `group`.
int livingMembers(pid_t group) {
    // Reads each /proc/<pid>/stat and counts entries whose process group is `group` and whose
    // state is neither zombie nor dead. Entries that vanish or fail to parse are skipped.
    int count = 0;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid pgrp ...
        const auto afterName = line.rfind(')');
        if (afterName == std::string::npos) continue;
        char state = 0;
        int parent = 0, pgrp = 0;
        if (std::sscanf(line.c_str() + afterName + 1, " %c %d %d", &state, &parent, &pgrp) != 3)
            continue;
        if (pgrp == group && state != 'Z' && state != 'X') ++count;
    }
    if (proc) closedir(proc);
    return count;
}

bool waitForGroupToEnd(pid_t group) {
    // Polls every 20 ms for up to 500 rounds, about 10 seconds, then counts once more.
    for (int i = 0; i < 500 && livingMembers(group) > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return livingMembers(group) == 0;
}

class ProcessLifeTest : public ::testing::Test {
  protected:
    quillora::testing::XServer x_;
    quillora::testing::TempFolder cache_;
};

TEST_F(ProcessLifeTest, ChromiumEndsWhenOurProcessIsKilled) {
    ASSERT_TRUE(x_.running());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The runtime is started in a forked child so the test can SIGKILL it and watch what becomes
    // of the Chromium group.
    const pid_t child = fork();
    if (child == 0) {
        // The child is the program: it starts the runtime and reports
        // Chromium's process id once Chromium answers.
        close(fds[0]);
        Settings settings;
        settings.cache_path = cache_.path();
        if (Initialize(settings, nullptr, nullptr) != ErrorCode::kSuccess) _exit(1);
        const int pid = ChromiumProcessId();
        // The id is written to the pipe by a UI task 500 ms into the message loop; the parent
        // blocks in read until it comes.
        PostDelayedTask(
            TID_UI, [fd = fds[1], pid] { (void)!write(fd, &pid, sizeof pid); }, 500);
        RunMessageLoop();
        _exit(0);
    }
    close(fds[1]);
    int chromium = -1;
    ASSERT_EQ(read(fds[0], &chromium, sizeof chromium), static_cast<ssize_t>(sizeof chromium));
    close(fds[0]);
    // Chromium's process id is used here as its process group id.
    ASSERT_GT(livingMembers(chromium), 0);

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(waitForGroupToEnd(chromium))
        << livingMembers(chromium) << " Chromium processes are left";
}

TEST_F(ProcessLifeTest, ShutdownEndsChromium) {
    ASSERT_TRUE(x_.running());
    Settings settings;
    settings.cache_path = cache_.path();
    ASSERT_EQ(Initialize(settings, nullptr, nullptr), ErrorCode::kSuccess);
    const pid_t chromium = ChromiumProcessId();
    ASSERT_GT(chromium, 0);
    // Shutdown must already have ended the group; no waiting follows.
    Shutdown();
    EXPECT_EQ(livingMembers(chromium), 0);
    EXPECT_EQ(ChromiumProcessId(), -1);
}

}  // namespace
}  // namespace quillora::runtime::testing
