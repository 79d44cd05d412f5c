/*
 * Stores the screensaver timeout and the secure flag as two string values under the current user's
 * Desktop key, and parses them back on read. A value that is absent or unreadable reads as 600
 * seconds or as not secure. The winIniFlags argument is accepted and ignored.
 */
#include "platform/screensaver_parameters.h"

#include <charconv>
#include <climits>
#include <string>

#include "platform/registry_values.h"
#include "platform/win32_error.h"

namespace quillora::platform {
namespace {

constexpr const char* kDesktopKey = "Control Panel\\Desktop";
constexpr std::int32_t kDefaultTimeout = 600;

}  // namespace

Win32Error setScreenSaveTimeout(std::uint32_t seconds, std::uint32_t) {
    // Values above INT_MAX are refused so that anything stored fits the int32 that
    // getScreenSaveTimeout reads back; for example 4294967295 (a -1 passed in) returns
    // kErrorInvalidParameter and writes nothing.
    if (seconds > static_cast<std::uint32_t>(INT_MAX)) return kErrorInvalidParameter;
    return writeStringValue(RegistryHive::CurrentUser, kDesktopKey, "ScreenSaveTimeOut",
                            std::to_string(seconds));
}

Win32Error getScreenSaveTimeout(std::int32_t& seconds) {
    const auto text = readStringValue(RegistryHive::CurrentUser, kDesktopKey, "ScreenSaveTimeOut");
    seconds = kDefaultTimeout;
    if (text) {
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        // The whole text must parse as an int32, or the default stays; "600 ", "abc" and
        // "99999999999" all read as 600.
        if (error == std::errc() && end == text->data() + text->size()) seconds = value;
    }
    // Reading never fails, because a missing or malformed value falls back to the default.
    return kErrorSuccess;
}

Win32Error setScreenSaveSecure(bool secure, std::uint32_t) {
    return writeStringValue(RegistryHive::CurrentUser, kDesktopKey, "ScreenSaverIsSecure",
                            secure ? "1" : "0");
}

Win32Error getScreenSaveSecure(std::uint32_t& secure) {
    // Only the exact text "1" counts as secure; an absent value, "0", " 1" or "true" all give 0.
    secure = readStringValue(RegistryHive::CurrentUser, kDesktopKey, "ScreenSaverIsSecure") == "1"
                 ? 1
                 : 0;
    return kErrorSuccess;
}

}  // namespace quillora::platform
