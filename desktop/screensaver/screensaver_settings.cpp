/*
 * Reads the current user's screensaver values and the active power scheme's display timeouts into
 * ScreensaverSettings, putting defaults in place of whatever cannot be read.
 */
#include "desktop/screensaver/screensaver_settings.h"

#include <cstdint>
#include <string>

#include "platform/power.h"
#include "platform/registry_values.h"
#include "platform/screensaver_parameters.h"

namespace quillora::desktop {
namespace {

using platform::RegistryHive;

// The scheme's AC and DC indexes of a video setting. A scheme that cannot
// be read (ActivePowerScheme is no GUID) is read as the Balanced one.
DisplayTimeouts readDisplayTimeouts(const std::string& scheme, const char* setting) {
    // The active scheme is tried first, then Balanced; both indexes must read for one scheme, so a
    // scheme whose DC index fails gives both values from Balanced.
    for (const std::string& tried : {scheme, std::string(platform::kBalancedScheme)}) {
        std::uint32_t mains = 0;
        std::uint32_t battery = 0;
        if (platform::powerReadACValueIndex(tried, platform::kVideoSubgroup, setting, mains) ==
                platform::kErrorSuccess &&
            platform::powerReadDCValueIndex(tried, platform::kVideoSubgroup, setting, battery) ==
                platform::kErrorSuccess) {
            return {std::chrono::seconds(mains), std::chrono::seconds(battery)};
        }
    }
    // Neither scheme read: both timeouts stay zero, which means never.
    return {};
}

}  // namespace

ScreensaverSettings readScreensaverSettings() {
    ScreensaverSettings settings;
    settings.program =
        platform::readStringValue(RegistryHive::CurrentUser, kScreensaverKey, "SCRNSAVE.EXE")
            .value_or("");
    // A missing value compares unequal to "1", so only an explicit "1" with a named program
    // enables it.
    settings.enabled = platform::readStringValue(RegistryHive::CurrentUser, kScreensaverKey,
                                                 "ScreenSaveActive") == "1" &&
                       !settings.program.empty();
    std::int32_t timeout = 0;
    // A failed read or a timeout of zero or less keeps the default of 600 seconds.
    if (platform::getScreenSaveTimeout(timeout) == platform::kErrorSuccess && timeout > 0) {
        settings.timeout = std::chrono::seconds(timeout);
    }
    std::uint32_t secure = 0;
    // Only exactly 1 makes it secure; any other number or a failed read does not.
    settings.secure =
        platform::getScreenSaveSecure(secure) == platform::kErrorSuccess && secure == 1;
    // Only whether the value exists counts, not what it says.
    settings.powerSchemeChosen =
        platform::readStringValue(RegistryHive::CurrentUser, kPowerSchemesKey, "ActivePowerScheme")
            .has_value();
    std::string scheme = platform::kBalancedScheme;
    (void)platform::powerGetActiveScheme(scheme);  // on failure, still Balanced
    settings.displayOff = readDisplayTimeouts(scheme, platform::kVideoPowerdownTimeout);
    settings.lockedDisplayOff = readDisplayTimeouts(scheme, platform::kVideoConsoleLockTimeout);
    return settings;
}

}  // namespace quillora::desktop
