/*
 * Turns the power scheme and the session's state into one display-off timeout and hands it to the
 * X server through Apply, only when it differs from the last one. displayOffTimeout picks the
 * value; update compares it with current_ and then applies it, only logs it when there is no
 * Apply, or falls back to leaveToDesktop. leaveToDesktop calls GiveBack once if Apply ran since
 * the last give-back. changedServer_ links the two: it is set before each Apply and cleared when
 * GiveBack runs.
 */
#include "desktop/screensaver/display_power.h"

#include <utility>

#include "common/app_log.h"

namespace quillora::desktop {

std::optional<std::chrono::seconds> displayOffTimeout(const ScreensaverSettings& settings,
                                                      const SessionState& state) {
    // An inhibition outside a lock gives 0 (never), even without a chosen scheme; while locked,
    // the inhibition is ignored.
    if (state.inhibited && !state.locked) return std::chrono::seconds::zero();
    if (!settings.powerSchemeChosen) return std::nullopt;
    // A lock picks the console-lock timeouts; the power source then picks within them.
    const DisplayTimeouts& timeouts =
        state.locked ? settings.lockedDisplayOff : settings.displayOff;
    return state.onMains ? timeouts.mains : timeouts.battery;
}

DisplayPower::DisplayPower(Apply apply, GiveBack giveBack, std::string whyNot)
    : apply_(std::move(apply)), giveBack_(std::move(giveBack)), whyNot_(std::move(whyNot)) {}

// The service starts at every login: a user who never set a display-off
// time keeps the one their desktop (or `xset`) set, not Windows' default.
void DisplayPower::leaveToDesktop() {
    // Repeated calls without a scheme log once and give back at most once.
    if (leftToDesktop_) return;
    leftToDesktop_ = true;
    current_.reset();
    // The exchange clears the flag, so GiveBack runs only after an Apply and never twice for the
    // same one.
    if (std::exchange(changedServer_, false) && giveBack_) giveBack_();
    appLog(LogLevel::Info,
           "the displays' power stays as the desktop sets it until a display-off time is chosen");
}

void DisplayPower::update(const ScreensaverSettings& settings, const SessionState& state) {
    const std::optional<std::chrono::seconds> chosen = displayOffTimeout(settings, state);
    if (!chosen) {
        leaveToDesktop();
        return;
    }
    const std::chrono::seconds off = *chosen;
    // Nothing is applied or logged when the value is unchanged. A switch from mains to battery
    // with equal timeouts stops here.
    if (current_ == off) return;
    // Clearing this lets a later return to the desktop's values log and give back again.
    leftToDesktop_ = false;
    current_ = off;
    const std::string what =
        off.count() == 0 ? std::string("never") : fmt::format("after {} s", off.count());
    const std::string why =
        fmt::format("{}{}{}", state.onMains ? "on mains" : "on battery",
                    state.locked ? ", locked" : "", state.inhibited ? ", inhibited" : "");
    if (!apply_) {
        // The missing DPMS is reported only on the first change; current_ still advances, so
        // current() shows what would apply.
        if (!std::exchange(reportedNoDpms_, true)) {
            appLog(LogLevel::Info,
                   "the displays cannot be turned off: {}; following the setting all the same",
                   whyNot_);
        }
        appLog(LogLevel::Info, "displays off {} ({}), not applied", what, why);
        return;
    }
    changedServer_ = true;  // a refusal may have changed part of it
    if (const ErrorCode code = apply_(off); code != ErrorCode::kSuccess) {
        appLog(LogLevel::Error, "cannot set the displays off {}: {}", what, toNumber(code));
        current_.reset();  // tried again at the next change
        return;
    }
    appLog(LogLevel::Info, "displays off {} ({})", what, why);
}

}  // namespace quillora::desktop
