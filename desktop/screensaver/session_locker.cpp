/*
 * Locks the session through the login manager when it succeeds, otherwise by starting the
 * configured locker command as a child process; when both fail it logs and tries a desktop
 * notification. At most one locker process is held: lockerRunning() is true while it lives, and
 * takeLockerEnd() reports its exit once and drops it.
 */
#include "desktop/screensaver/session_locker.h"

#include "common/app_log.h"
#include "common/log_text.h"
#include "desktop/bus/notification.h"

namespace quillora::desktop {

SessionLocker::SessionLocker(std::optional<std::vector<std::string>> lockerCommand)
    : lockerCommand_(std::move(lockerCommand)) {}

SessionLocker::~SessionLocker() {
    if (locker_) std::move(*locker_).release();
}

void SessionLocker::lock(LoginSession* login, sd_bus* sessionBus) {
    if (login != nullptr) {
        // A failed login-manager lock falls through to the locker command.
        if (login->lock() == ErrorCode::kSuccess) return;
    }
    if (lockerCommand_) {
        // A second lock while the locker runs does nothing and counts as locked.
        if (locker_) return;  // it holds the session already
        // The first element is the program and the rest are its arguments.
        const std::string& program = lockerCommand_->front();
        const std::vector<std::string> arguments(lockerCommand_->begin() + 1,
                                                 lockerCommand_->end());
        const platform::Win32Error error =
            platform::ChildProcess::start(program, arguments, locker_);
        if (error == platform::kErrorSuccess) {
            appLog(LogLevel::Info, "locked the session with \"{}\"", logText(program));
            return;
        }
        appLog(LogLevel::Error, "cannot start the locker \"{}\" (error {})", logText(program),
               platform::toNumber(error));
    }
    // Reached when the login manager failed and there is no command or it would not start.
    appLog(LogLevel::Error,
           "the session could not be locked: no login manager session and no working "
           "QUILLORA_LOCKER");
    // Without a session bus, or when the notification fails, only the log says so.
    if (sessionBus == nullptr ||
        !showNotification(sessionBus, "The session could not be locked",
                          "The screensaver asks for the password on resume, but this session "
                          "has no login manager and no locker (QUILLORA_LOCKER).")) {
        appLog(LogLevel::Error, "no desktop notification could say so");
    }
}

void SessionLocker::addWaits(Waits& waits) {
    // The process's end event wakes the service so takeLockerEnd() can see it.
    if (locker_) waits.events.push_back(&locker_->ended());
}

bool SessionLocker::takeLockerEnd() {
    if (!locker_) return false;
    // No exit code yet means the locker still runs.
    const std::optional<int> code = locker_->exitCode();
    if (!code) return false;
    if (*code != 0) appLog(LogLevel::Error, "the locker ended with {}", *code);
    // Dropping it makes lockerRunning() false, so the end is reported only once.
    locker_.reset();
    return true;
}

}  // namespace quillora::desktop
