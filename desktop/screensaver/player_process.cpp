/*
 * Wraps a ChildProcess started with "/s" so the service's wait loop learns when its whole group
 * has ended. stop sets a kill deadline. addWaits puts the program's end event, or a timed look at
 * the group, plus that deadline into the wait. takeEnd runs after each wait: it kills once the
 * deadline has passed and reports the exit code once the group is gone. The destructor does the
 * same, blocking.
 */
#include "desktop/screensaver/player_process.h"

#include <thread>

#include "common/app_log.h"
#include "common/real_wait.h"

namespace quillora::desktop {

platform::Win32Error PlayerProcess::start(const std::string& program,
                                          std::unique_ptr<PlayerProcess>& out) {
    std::unique_ptr<platform::ChildProcess> child;
    const platform::Win32Error error = platform::ChildProcess::start(program, {"/s"}, child);
    // On failure `out` is left as it was.
    if (error == platform::kErrorSuccess) out.reset(new PlayerProcess(std::move(child)));
    return error;
}

PlayerProcess::PlayerProcess(std::unique_ptr<platform::ChildProcess> child)
    : child_(std::move(child)) {}

PlayerProcess::~PlayerProcess() {
    if (!child_->groupRunning()) return;
    child_->terminate();
    // realWait lets tests shorten the grace period.
    const Clock::time_point deadline = Clock::now() + realWait(kStopGrace);
    // The service is ending: nothing else waits on this thread any more.
    while (child_->groupRunning() && Clock::now() < deadline) {
        // While the program itself runs, its end event cuts the wait short; after it exits, only
        // polling (every 50 ms, a fifth of 250 ms) shows when the rest of the group ends.
        if (!child_->exitCode()) {
            (void)platform::waitForAny({&child_->ended()}, kGroupCheckInterval);
        } else {
            std::this_thread::sleep_for(kGroupCheckInterval / 5);
        }
    }
    if (child_->groupRunning()) {
        appLog(LogLevel::Warning, "the screensaver did not end when asked: killed");
        child_->kill();
    }
}

void PlayerProcess::stop() {
    child_->terminate();
    // A second stop sends SIGTERM again but keeps the first deadline, so repeated stops cannot
    // postpone the kill.
    if (!killAt_) killAt_ = Clock::now() + realWait(kStopGrace);
}

void PlayerProcess::addWaits(Waits& waits) {
    if (!child_->exitCode()) {
        waits.events.push_back(&child_->ended());
    } else {
        waits.until(Clock::now() + kGroupCheckInterval);
    }
    // After the kill no deadline is added; an expired one would otherwise wake every wait at once.
    if (killAt_ && !killed_) waits.until(*killAt_);
}

std::optional<int> PlayerProcess::takeEnd() {
    // The kill happens at most once, and only while something of the group still runs.
    if (killAt_ && !killed_ && Clock::now() >= *killAt_ && child_->groupRunning()) {
        appLog(LogLevel::Warning, "the screensaver did not end within {} s of being asked: killed",
               kStopGrace.count());
        child_->kill();
        killed_ = true;
    }
    if (child_->groupRunning()) {
        // This is logged once, the first time the program is seen gone while its group lives on.
        if (child_->exitCode() && !programEnded_) {
            programEnded_ = true;
            appLog(LogLevel::Info,
                   "the screensaver's program ended; what it started runs on as the screensaver");
        }
        return std::nullopt;
    }
    // The program's own exit code, even when other members of its group outlived it.
    return child_->exitCode();
}

}  // namespace quillora::desktop
