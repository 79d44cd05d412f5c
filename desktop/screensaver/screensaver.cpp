/*
 * Drives the screensaver between the host's watches and the player. The host reports idleReached,
 * activity and playerEnded; each handler updates the state and ends in rearm, which picks the one
 * watch the host keeps: activity until input follows a start, nothing while blocked, otherwise
 * idle after the timeout. stopReason_ tells playerEnded whether the service or the player ended a
 * run, which decides between fail-safe, lock and no lock.
 */
#include "desktop/screensaver/screensaver.h"

#include <utility>

#include "common/app_log.h"
#include "common/log_text.h"
#include "common/real_wait.h"

namespace quillora::desktop {

void Screensaver::configure(const ScreensaverSettings& settings) {
    // Only a change in these four fields is logged; rearm runs every time, so a new timeout
    // restarts the idle watch.
    if (settings.enabled != settings_.enabled || settings.program != settings_.program ||
        settings.timeout != settings_.timeout || settings.secure != settings_.secure) {
        if (settings.enabled) {
            appLog(LogLevel::Info, "screensaver \"{}\" after {} s idle{}",
                   logText(settings.program), settings.timeout.count(),
                   settings.secure ? ", locking on resume" : "");
        } else {
            appLog(LogLevel::Info, "no screensaver");
        }
    }
    settings_ = settings;
    rearm();
}

bool Screensaver::blocked() const {
    // A zero or negative timeout blocks as if disabled.
    return !settings_.enabled || settings_.timeout <= std::chrono::seconds::zero() || inhibited_ ||
           locked_;
}

void Screensaver::rearm() {
    // After a start nothing idles again until input arrives, so a player that ends with no input
    // is not restarted at once, even when nothing blocks.
    if (needActivity_) {
        host_.watchActivity();
    } else if (blocked()) {
        host_.watchNothing();
    } else {
        host_.watchIdle(realWait(settings_.timeout));
    }
}

void Screensaver::idleReached() {
    // A report of a watch that was replaced meanwhile, or one that came
    // while a player runs, starts nothing.
    if (needActivity_ || blocked() || running_) {
        rearm();
        return;
    }
    // Set before the start, so a failed start also waits for input before the next try.
    needActivity_ = true;
    appLog(LogLevel::Info, "idle for {} s: starting the screensaver \"{}\"",
           settings_.timeout.count(), logText(settings_.program));
    if (host_.startPlayer(settings_.program)) {
        running_ = true;
        startedAt_ = host_.now();
        activityAt_.reset();
        host_.activeChanged(true);
    } else {
        failSafe("could not start");
    }
    rearm();
}

void Screensaver::activity() {
    needActivity_ = false;
    if (std::exchange(serverBlanks_, false)) host_.serverBlanks(false);
    // Only the first input after a start is kept; it marks when the user came back.
    if (running_ && !activityAt_) activityAt_ = host_.now();
    rearm();
}

void Screensaver::playerEnded() {
    if (!running_) return;
    running_ = false;
    host_.activeChanged(false);
    const StopReason reason = std::exchange(stopReason_, StopReason::None);
    // Measured up to the first input if there was one, else up to now. Example: started at 0 s,
    // input at 4 s, ended at 10 s: ranFor is 4 s.
    const auto ranFor = activityAt_.value_or(host_.now()) - startedAt_;
    // A player that ended by itself, with no input and within kFailedRunPeriod, counts as failed.
    if (reason == StopReason::None && !activityAt_ && ranFor < realWait(kFailedRunPeriod)) {
        failSafe("ended at once by itself");
    } else if (!settings_.secure) {
        appLog(LogLevel::Info, "the screensaver ended");
    } else if (reason == StopReason::Locked) {
        appLog(LogLevel::Info, "the screensaver ended; the session is locked already");
    } else if (ranFor < realWait(kLockGracePeriod)) {
        appLog(LogLevel::Info, "the screensaver ended within the grace period: no lock");
    } else {
        appLog(LogLevel::Info, "the screensaver ended: locking the session");
        host_.lockSession();
    }
    rearm();
}

void Screensaver::failSafe(const char* what) {
    appLog(LogLevel::Warning, "the screensaver {}: {}the X server blanks the screen until input",
           what, settings_.secure ? "locking the session, and " : "");
    if (settings_.secure) host_.lockSession();
    // The next activity clears this and takes the blanking back from the server.
    serverBlanks_ = true;
    host_.serverBlanks(true);
}

void Screensaver::setInhibited(bool inhibited) {
    block(inhibited_, inhibited, StopReason::Inhibited,
          inhibited ? "the screensaver is inhibited" : "no inhibition left");
}

void Screensaver::setLocked(bool locked) {
    block(locked_, locked, StopReason::Locked,
          locked ? "the session is locked" : "the session is unlocked");
}

void Screensaver::block(bool& flag, bool blocks, StopReason reason, const char* change) {
    if (flag == blocks) return;
    flag = blocks;
    appLog(LogLevel::Info, "{}", change);
    // Only becoming blocked stops a player; unblocking just rearms.
    if (blocks) stop(reason);
    rearm();
}

void Screensaver::stop(StopReason reason) {
    // One stop per run: the first reason is kept for playerEnded.
    if (!running_ || stopReason_ != StopReason::None) return;
    stopReason_ = reason;
    host_.stopPlayer();
}

}  // namespace quillora::desktop
