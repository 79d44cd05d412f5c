/*
 * Runs xmessage as a child process through posix_spawnp and waits for its exit status. An optional
 * DialogCancellation records the child's pid under its mutex, so cancel() on another thread can
 * send it SIGTERM. The pid is cleared only after waitid has seen the child end and before the
 * child is reaped. A cancel that comes first keeps any later dialog from starting.
 */
#include "platform/x_dialog.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>

// The child gets this process's environment, so it sees the same DISPLAY.
extern char** environ;

namespace quillora::platform {

bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as no display.
    return display != nullptr && display[0] != '\0';
}

void DialogCancellation::cancel() {
    platform::MutexLock lock(mutex_);
    cancelled_ = true;
    // Only a dialog that is running gets the signal. shown_ is 0 before the start and again once
    // the child has been seen to end.
    if (shown_ > 0) ::kill(shown_, SIGTERM);
}

bool DialogCancellation::cancelled() const {
    platform::MutexLock lock(mutex_);
    return cancelled_;
}

int startDialog(const std::vector<std::string>& options, std::string_view text) {
    std::vector<std::string> arguments = {"xmessage"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    if (const char* timeout = std::getenv("QUILLORA_MESSAGE_BOX_TIMEOUT")) {
        // The variable's text is passed to xmessage unchanged.
        arguments.insert(arguments.end(), {"-timeout", timeout});
    }
    // The text is the last argument. argv points into `arguments`, which stays alive until the
    // spawn has returned.
    arguments.emplace_back(text);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp searches PATH for xmessage. If the spawn fails, the answer is -1, and
    // waitForDialog turns that into -1 as well.
    if (posix_spawnp(&child, "xmessage", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return child;
}

int waitForDialog(int processId) {
    // A failed start (-1) gives -1 here, with no wait.
    if (processId <= 0) return -1;
    int status = 0;
    // The wait is repeated when a signal interrupts it.
    while (waitpid(processId, &status, 0) < 0 && errno == EINTR) {
    }
    // A dialog ended by a signal, such as the SIGTERM from cancel, answers -1 here.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runDialog(const std::vector<std::string>& options, std::string_view text,
              DialogCancellation* cancellation) {
    if (cancellation == nullptr) return waitForDialog(startDialog(options, text));
    int child = 0;
    {
        platform::MutexLock lock(cancellation->mutex_);
        // The flag is checked under the same lock that guards setting shown_. A cancel therefore
        // either comes first and stops the dialog, or comes later and finds the pid to signal.
        if (cancellation->cancelled_) return 0;
        child = startDialog(options, text);
        // The lock is held across the spawn for the same reason.
        if (child <= 0) return -1;
        cancellation->shown_ = child;
    }
    // Waited for without reaping first, so a cancel can never signal a
    // process id that was reaped and given to another process.
    siginfo_t ended{};
    // WNOWAIT leaves the ended child unreaped, so its pid cannot be reused while shown_ still
    // names it.
    while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    {
        platform::MutexLock lock(cancellation->mutex_);
        // From here on, cancel() sends no signal.
        cancellation->shown_ = 0;
    }
    // This reaps the child, now that no cancel can signal it.
    const int code = waitForDialog(child);
    // After any cancel, including one whose SIGTERM made the exit code -1, the answer is 0.
    return cancellation->cancelled() ? 0 : code;
}

}  // namespace quillora::platform
