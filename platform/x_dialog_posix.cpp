#include "platform/x_dialog.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace quillora::platform {

bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0';
}

void DialogCancellation::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (shown_ > 0) ::kill(shown_, SIGTERM);
}

bool DialogCancellation::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

int runDialog(const std::vector<std::string>& options, std::string_view text,
              DialogCancellation* cancellation) {
    std::vector<std::string> arguments = {"xmessage"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    if (const char* timeout = std::getenv("QUILLORA_MESSAGE_BOX_TIMEOUT")) {
        arguments.insert(arguments.end(), {"-timeout", timeout});
    }
    arguments.emplace_back(text);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::unique_lock<std::mutex> lock;
    if (cancellation != nullptr) {
        lock = std::unique_lock(cancellation->mutex_);
        if (cancellation->cancelled_) return 0;
    }
    pid_t child = 0;
    if (posix_spawnp(&child, "xmessage", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    if (cancellation != nullptr) {
        cancellation->shown_ = child;
        lock.unlock();
    }
    // Waited for without reaping first, so a cancel can never signal a
    // process id that was reaped and given to another process.
    siginfo_t ended{};
    while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    if (cancellation != nullptr) {
        lock.lock();
        cancellation->shown_ = 0;
        lock.unlock();
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (cancellation != nullptr && cancellation->cancelled()) return 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace quillora::platform
