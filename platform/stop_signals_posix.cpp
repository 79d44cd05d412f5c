/*
 * Blocks SIGTERM, SIGHUP and SIGINT in the calling thread and reads them back through a
 * non-blocking signalfd, one record for each take.
 */
#include "platform/stop_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace quillora::platform {
namespace {

sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&set, number);
    return set;
}

}  // namespace

Win32Error StopSignals::open(std::unique_ptr<StopSignals>& out) {
    const sigset_t set = stopSet();
    sigset_t previous;
    // pthread_sigmask returns its error instead of setting errno, so the code converts the
    // returned value.
    if (const int error = pthread_sigmask(SIG_BLOCK, &set, &previous); error != 0) {
        return win32ErrorFromErrno(error);
    }
    // The signals are already blocked, so they wait for this descriptor instead of taking their
    // default action. SFD_NONBLOCK lets take() return when none is pending.
    const int descriptor = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (descriptor < 0) {
        const Win32Error error = lastWin32Error();
        // The error is read before the old mask is restored, so a failed open leaves nothing
        // blocked.
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return error;
    }
    out.reset(new StopSignals(descriptor));
    return kErrorSuccess;
}

StopSignals::~StopSignals() {
    DCHECK_ON_THREAD(thread_);
    ::close(descriptor_);
}

std::optional<int> StopSignals::take() {
    DCHECK_ON_THREAD(thread_);
    signalfd_siginfo info{};
    ssize_t got = 0;
    do {
        got = ::read(descriptor_, &info, sizeof info);
    } while (got < 0 && errno == EINTR);
    // When no signal is pending, the read fails with EAGAIN; that and any short read give nullopt.
    if (got != static_cast<ssize_t>(sizeof info)) return std::nullopt;
    return static_cast<int>(info.ssi_signo);
}

}  // namespace quillora::platform
