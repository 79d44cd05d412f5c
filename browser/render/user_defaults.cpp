#include "browser/render/user_defaults.h"

#include "common/app_log.h"
#include "common/log_text.h"
#include "common/registry.h"
#include "common/text.h"

namespace quillora {

std::string userDefaultsKey() { return std::string(SettingsKey) + "\\UserDefaults"; }

std::string readUserDefault(std::string_view name) {
    return readRegistryString(RegistryHive::CurrentUser, userDefaultsKey(), name);
}

namespace {

// Counted without converting when the bytes alone settle it: a UTF-8 text
// has at most as many UTF-16 units as bytes, and at least a quarter as many.
bool longerThan(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return false;
    if (text.size() / 4 > limit) return true;
    return utf8ToWide(text).size() > limit;
}

}  // namespace

ErrorCode writeUserDefault(std::string_view name, std::string_view value) {
    // Refused quietly, as any write answers the page: a page that stores
    // too much has nothing sensible to do with an exception, while whoever
    // looks into the log learns why the value never came back.
    if (longerThan(name, kMaxUserDefaultNameLength)) {
        appLog(LogLevel::Warning,
               "A page's user default was not stored: its name is longer than {} characters: {}",
               kMaxUserDefaultNameLength, logText(name));
        return ErrorCode::kBadArguments;
    }
    if (longerThan(value, kMaxUserDefaultValueLength)) {
        appLog(LogLevel::Warning,
               "A page's user default {} was not stored: its value is longer than {} characters "
               "({} bytes)",
               logText(name), kMaxUserDefaultValueLength, value.size());
        return ErrorCode::kBadArguments;
    }
    // The page is never told of a failed write: it reads the value back
    // empty, as it would after a fresh install.
    (void)writeRegistryString(RegistryHive::CurrentUser, userDefaultsKey(), name, value);
    return ErrorCode::kSuccess;
}

}  // namespace quillora
