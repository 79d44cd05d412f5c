// The screensaver operations of the settings back end.
#include "browser/settings/platform_system_settings.h"

#include "common/files.h"
#include "common/processes.h"
#include "common/registry.h"
#include "platform/screensaver_parameters.h"
#include "platform/wallpaper_parameters.h"
#include "platform/win32_error.h"

namespace quillora {
namespace {

constexpr std::string_view kDesktopKey = "Control Panel\\Desktop";
constexpr std::string_view kLockScreenKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Lock Screen";
// Both flags go with each set call below, so every change is both stored for the user and
// announced to running programs.
constexpr std::uint32_t kStoreAndBroadcast =
    platform::kSpifUpdateIniFile | platform::kSpifSendWinIniChange;

}  // namespace

PlatformSystemSettings::PlatformSystemSettings() : PlatformSystemSettings(DataFolder::instance()) {}

PlatformSystemSettings::PlatformSystemSettings(DataFolder folder) : folder_(std::move(folder)) {
    workerThread_.detach();
}

bool PlatformSystemSettings::isScreensaverActive() {
    DCHECK_ON_THREAD(workerThread_);
    const std::string program =
        readRegistryString(RegistryHive::CurrentUser, kDesktopKey, "SCRNSAVE.EXE");
    const std::string active =
        readRegistryString(RegistryHive::CurrentUser, kDesktopKey, "ScreenSaveActive");
    // Active only when the registered program's path contains launcher.scr and the flag is exactly
    // "1"; another screensaver, or an empty value from a failed read, gives false.
    return program.find("launcher.scr") != std::string::npos && active == "1";
}

// Registers the installed screensaver once a playlist exists; steps already
// done stay done when a later one fails.
ErrorCode PlatformSystemSettings::activateScreensaver() {
    DCHECK_ON_THREAD(workerThread_);
    // Without the playlist script the call is a successful no-op, so activation before any
    // playlist answers 200 and writes nothing.
    if (!fileExists(folder_.playlistScript())) return ErrorCode::kSuccess;
    const std::string screensaver =
        readRegistryString(RegistryHive::LocalMachine, SettingsKey, "ScrLocation");
    // The screensaver's path comes from the machine-wide key; an empty string, whether the value
    // is missing or unreadable, stops before anything is written.
    if (screensaver.empty()) return ErrorCode::kRegistryReadFailed;
    if (ErrorCode code = writeRegistryString(RegistryHive::CurrentUser, kDesktopKey, "SCRNSAVE.EXE",
                                             screensaver);
        code != ErrorCode::kSuccess) {
        return code;
    }
    if (ErrorCode code =
            writeRegistryString(RegistryHive::CurrentUser, kDesktopKey, "ScreenSaveActive", "1");
        code != ErrorCode::kSuccess) {
        return code;
    }
    // The screensaver starts on idle only while quillora-desktop runs.
    startDesktopService();
    // Before Windows 8 the work ends here; the service has been started either way.
    if (!isWindows8OrLater()) return ErrorCode::kSuccess;
    // The lock screen's slideshow is turned off, and this write's result is the call's result.
    return writeRegistryDword(RegistryHive::CurrentUser, kLockScreenKey, "SlideshowEnabled", 0);
}

ErrorCode PlatformSystemSettings::deactivateScreensaver() {
    DCHECK_ON_THREAD(workerThread_);
    // The flag is cleared before the program value is deleted; when clearing fails, SCRNSAVE.EXE
    // stays in place.
    if (ErrorCode code =
            writeRegistryString(RegistryHive::CurrentUser, kDesktopKey, "ScreenSaveActive", "0");
        code != ErrorCode::kSuccess) {
        return code;
    }
    return deleteRegistryValue(RegistryHive::CurrentUser, kDesktopKey, "SCRNSAVE.EXE");
}

ErrorCode PlatformSystemSettings::setScreensaverSecure(bool secure) {
    DCHECK_ON_THREAD(workerThread_);
    return errorFromWin32(platform::setScreenSaveSecure(secure, kStoreAndBroadcast));
}

bool PlatformSystemSettings::isScreensaverSecure() {
    DCHECK_ON_THREAD(workerThread_);
    std::uint32_t secure = 0;
    // A failed query and a stored 0 both read as not secure.
    return platform::getScreenSaveSecure(secure) == platform::kErrorSuccess && secure != 0;
}

ErrorCode PlatformSystemSettings::setScreensaverTimeout(std::int32_t seconds) {
    DCHECK_ON_THREAD(workerThread_);
    return errorFromWin32(
        platform::setScreenSaveTimeout(static_cast<std::uint32_t>(seconds), kStoreAndBroadcast));
}

std::int32_t PlatformSystemSettings::getScreensaverTimeout() {
    DCHECK_ON_THREAD(workerThread_);
    // 60 seconds stands in for the timeout whenever the query fails, so callers never see an error
    // here.
    std::int32_t seconds = 60;
    return platform::getScreenSaveTimeout(seconds) == platform::kErrorSuccess ? seconds : 60;
}

}  // namespace quillora
