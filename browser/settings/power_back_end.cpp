// The power operations of the settings back end: the active scheme's
// display-off timeouts and the machine's batteries.
#include "browser/settings/platform_system_settings.h"

#include "common/processes.h"
#include "platform/power.h"
#include "platform/win32_error.h"

namespace quillora {
namespace {

constexpr std::uint32_t kShowAlwaysOnAlwaysConnected = 2;  // POWER_ATTRIBUTE_SHOW_AOAC, not hidden

// Writes both indexes of one setting of the active scheme and applies the
// scheme; the first failing call ends it with its error.
ErrorCode writeTimeout(const char* setting, std::uint32_t seconds) {
    std::string scheme;
    platform::Win32Error result = platform::powerGetActiveScheme(scheme);
    if (result == platform::kErrorSuccess)
        result =
            platform::powerWriteDCValueIndex(scheme, platform::kVideoSubgroup, setting, seconds);
    // The same seconds go to the on-battery (DC) and plugged-in (AC) index, so both power sources
    // share one timeout.
    if (result == platform::kErrorSuccess)
        result =
            platform::powerWriteACValueIndex(scheme, platform::kVideoSubgroup, setting, seconds);
    // Setting the scheme active again is what applies the written indexes to the running system.
    if (result == platform::kErrorSuccess) result = platform::powerSetActiveScheme(scheme);
    return errorFromWin32(result);
}

// Reads DC before AC; any failing step throws away what was read and returns a default-built
// PowerTimeout.
PowerTimeout readTimeout(const char* setting) {
    std::string scheme;
    PowerTimeout timeout;
    std::uint32_t ac = 0, dc = 0;
    if (platform::powerGetActiveScheme(scheme) != platform::kErrorSuccess ||
        platform::powerReadDCValueIndex(scheme, platform::kVideoSubgroup, setting, dc) !=
            platform::kErrorSuccess ||
        platform::powerReadACValueIndex(scheme, platform::kVideoSubgroup, setting, ac) !=
            platform::kErrorSuccess) {
        return timeout;  // 60 and 60
    }
    return {ac, dc};
}

}  // namespace

ErrorCode PlatformSystemSettings::setDisplayTimeout(std::uint32_t seconds) {
    DCHECK_ON_THREAD(workerThread_);
    const ErrorCode code = writeTimeout(platform::kVideoPowerdownTimeout, seconds);
    // The displays follow the scheme only while quillora-desktop runs.
    if (code == ErrorCode::kSuccess) startDesktopService();
    return code;
}

PowerTimeout PlatformSystemSettings::getDisplayTimeout() {
    DCHECK_ON_THREAD(workerThread_);
    return readTimeout(platform::kVideoPowerdownTimeout);
}

ErrorCode PlatformSystemSettings::setLockscreenTimeout(std::uint32_t seconds) {
    DCHECK_ON_THREAD(workerThread_);
    // Before Windows 8 nothing is written and success is reported, so a caller setting both
    // timeouts is not failed by this one.
    if (!isWindows8OrLater()) return ErrorCode::kSuccess;
    // The lock timeout's attribute is set to shown before every write; if that fails the timeout
    // itself is left unchanged.
    const platform::Win32Error shown = platform::powerWriteSettingAttributes(
        platform::kVideoSubgroup, platform::kVideoConsoleLockTimeout, kShowAlwaysOnAlwaysConnected);
    if (shown != platform::kErrorSuccess) return errorFromWin32(shown);
    return writeTimeout(platform::kVideoConsoleLockTimeout, seconds);
}

PowerTimeout PlatformSystemSettings::getLockscreenTimeout() {
    DCHECK_ON_THREAD(workerThread_);
    // Before Windows 8 both values read as 0 without asking the power scheme.
    if (!isWindows8OrLater()) return {0, 0};
    return readTimeout(platform::kVideoConsoleLockTimeout);
}

bool PlatformSystemSettings::isLaptop() {
    DCHECK_ON_THREAD(workerThread_);
    // True only when the capability query succeeds and reports system batteries that are not
    // short-term; a machine whose batteries are only short-term is not a laptop here.
    platform::PowerCapabilities capabilities;
    return platform::getPowerCapabilities(capabilities) && capabilities.systemBatteriesPresent &&
           !capabilities.batteriesAreShortTerm;
}

}  // namespace quillora
