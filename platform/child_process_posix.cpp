// The end of a child is seen through a pidfd: it becomes readable when the
// program ends, so it serves as the descriptor of the ended() event's source
// and the owner's loop waits on it beside everything else. The child is
// reaped with waitpid only by its owner (or by the background reaper when the
// object goes), never by the source: a reaped id could be handed to another
// process while the owner still signals it.
#include "platform/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/spawn_posix.h"
#include "platform/unique_fd.h"
#include "platform/waitable_event_posix.h"

namespace quillora::platform {
namespace {

// Signals the ended() event once the pidfd is readable: the child ended.
class ProcessEndSource : public EventSource {
  public:
    explicit ProcessEndSource(UniqueFd pidfd) : pidfd_(std::move(pidfd)) {}

    int descriptor() const override { return pidfd_.get(); }

    Outcome check() override {
        pollfd descriptor{pidfd_.get(), POLLIN, 0};
        if (::poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLIN | POLLHUP)) != 0) {
            return Outcome::Signal;
        }
        return Outcome::Nothing;
    }

    Win32Error failureError() const override { return kErrorGenFailure; }

  private:
    const UniqueFd pidfd_;
};

int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u)); }

int exitCodeOf(int status) {
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

}  // namespace

Win32Error ChildProcess::start(const std::string& path, const std::vector<std::string>& arguments,
                               std::unique_ptr<ChildProcess>& out) {
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_t pid = 0;
    const bool searchPath = path.find('/') == std::string::npos;
    if (const int error = spawnInOwnSession(path, searchPath, std::move(argv), pid); error != 0) {
        return win32ErrorFromErrno(error);
    }
    // Until reaped, the id is this child's even if it already ended.
    UniqueFd pidfd(pidfdOpen(pid));
    if (!pidfd) {
        const Win32Error error = lastWin32Error();
        ::kill(-pid, SIGTERM);
        reapInBackground(pid);
        return error;
    }
    std::unique_ptr<ChildProcess> child(new ChildProcess(pid));
    // Going, the child takes its program down with it.
    if (!child->ended_.isValid()) return kErrorTooManyOpenFiles;
    attachSource(child->ended_, std::make_shared<ProcessEndSource>(std::move(pidfd)));
    out = std::move(child);
    return kErrorSuccess;
}

ChildProcess::ChildProcess(pid_t pid) : pid_(pid) {}

ChildProcess::~ChildProcess() {
    DCHECK_ON_THREAD(thread_);
    if (released_ || exitCode()) return;
    terminate();
    reapInBackground(pid_);
}

void ChildProcess::release() && {
    DCHECK_ON_THREAD(thread_);
    if (!exitCode()) reapInBackground(pid_);
    released_ = true;
}

std::optional<int> ChildProcess::exitCode() {
    DCHECK_ON_THREAD(thread_);
    if (exitCode_) return exitCode_;
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = ::waitpid(pid_, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == pid_) {
        exitCode_ = exitCodeOf(status);
        ended_.set();
    }
    return exitCode_;
}

bool ChildProcess::groupRunning() {
    DCHECK_ON_THREAD(thread_);
    if (!exitCode()) return true;
    // EPERM: a member that changed its user (a setuid helper) still runs.
    return ::kill(-pid_, 0) == 0 || errno == EPERM;
}

void ChildProcess::terminate() { signalGroup(SIGTERM); }

void ChildProcess::kill() { signalGroup(SIGKILL); }

void ChildProcess::signalGroup(int signal) {
    DCHECK_ON_THREAD(thread_);
    // A session leader's id is its process group's.
    if (groupRunning()) ::kill(-pid_, signal);
}

}  // namespace quillora::platform
