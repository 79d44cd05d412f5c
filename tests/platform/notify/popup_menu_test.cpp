// The popup menu's dialog is waited for on a thread of the menu's own; like
// every thread of the programs it must have an alternate signal stack, or a
// stack overflow there would end the program without a crash report.
#include "platform/notify/popup_menu.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

volatile sig_atomic_t gOnAlternateStack = -1;
int gHandled[2] = {-1, -1};  // a pipe the handler writes to once it ran

void noteStack(int) {
    stack_t current{};
    gOnAlternateStack = sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_ONSTACK);
    const char done = 1;
    (void)!::write(gHandled[1], &done, 1);
}

std::set<pid_t> threadsNow() {
    std::set<pid_t> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        threads.insert(std::stoi(entry.path().filename().string()));
    return threads;
}

// The first number of /proc/self/task/TID/syscall: the call the thread waits in.
long waitingIn(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long call = -1;
    file >> call;
    return call;
}

TEST(PopupMenuTest, TheDialogIsWaitedForOnAThreadWithAnAlternateSignalStack) {
    // A stand-in for xmessage that stays open until the test lets it go.
    TempFolder temp;
    const std::string release = temp / "release";
    ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
    testing::writeFile(temp / "xmessage", "#!/bin/sh\nread line < '" + release + "'\nexit 0\n");
    std::filesystem::permissions(temp / "xmessage", std::filesystem::perms::owner_all);
    ScopedEnv path("PATH", temp.path() + ":" + std::getenv("PATH"));
    ScopedEnv display("DISPLAY", ":97");

    ASSERT_EQ(::pipe(gHandled), 0);
    struct sigaction action {
    }, previous{};
    action.sa_handler = noteStack;
    action.sa_flags = SA_ONSTACK | SA_RESTART;
    ASSERT_EQ(::sigaction(SIGUSR2, &action, &previous), 0);

    const std::set<pid_t> before = threadsNow();
    PopupMenu menu;
    menu.append(1, "Open");
    ASSERT_TRUE(trackPopupMenu(menu, 0, 10, 10, 0));

    // The waiter is the new thread that waits for the dialog to end.
    pid_t waiter = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waiter == 0 && std::chrono::steady_clock::now() < giveUp) {
        for (const pid_t thread : threadsNow()) {
            if (!before.count(thread) && waitingIn(thread) == SYS_waitid) waiter = thread;
        }
        if (waiter == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(waiter, 0) << "no thread waits for the dialog";
    ASSERT_EQ(::syscall(SYS_tgkill, ::getpid(), waiter, SIGUSR2), 0);
    char done = 0;
    ASSERT_EQ(::read(gHandled[0], &done, 1), 1);
    EXPECT_EQ(gOnAlternateStack, 1);

    std::ofstream(release) << "\n";  // the dialog ends without a choice
    ::sigaction(SIGUSR2, &previous, nullptr);
    ::close(gHandled[0]);
    ::close(gHandled[1]);
}

}  // namespace
}  // namespace quillora::platform
