#include "desktop/screensaver/display_power.h"

#include "common/app_log.h"

namespace quillora::desktop {

std::chrono::seconds displayOffTimeout(const ScreensaverSettings& settings,
                                       const SessionState& state) {
    if (state.inhibited && !state.locked) return std::chrono::seconds::zero();
    const DisplayTimeouts& timeouts =
        state.locked ? settings.lockedDisplayOff : settings.displayOff;
    return state.onMains ? timeouts.mains : timeouts.battery;
}

DisplayPower::DisplayPower(Apply apply, std::string whyNot)
    : apply_(std::move(apply)), whyNot_(std::move(whyNot)) {}

void DisplayPower::update(const ScreensaverSettings& settings, const SessionState& state) {
    const std::chrono::seconds off = displayOffTimeout(settings, state);
    if (current_ == off) return;
    const bool first = !current_;
    current_ = off;
    const std::string what =
        off.count() == 0 ? std::string("never") : fmt::format("after {} s", off.count());
    const std::string why =
        fmt::format("{}{}{}", state.onMains ? "on mains" : "on battery",
                    state.locked ? ", locked" : "", state.inhibited ? ", inhibited" : "");
    if (!apply_) {
        if (first) {
            appLog(LogLevel::Info,
                   "the displays cannot be turned off: {}; following the setting all the same",
                   whyNot_);
        }
        appLog(LogLevel::Info, "displays off {} ({}), not applied", what, why);
        return;
    }
    if (const ErrorCode code = apply_(off); code != ErrorCode::kSuccess) {
        appLog(LogLevel::Error, "cannot set the displays off {}: {}", what, toNumber(code));
        current_.reset();  // tried again at the next change
        return;
    }
    appLog(LogLevel::Info, "displays off {} ({})", what, why);
}

}  // namespace quillora::desktop
