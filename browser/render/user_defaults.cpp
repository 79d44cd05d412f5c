#include "browser/render/user_defaults.h"

#include "common/registry.h"
#include "common/text.h"

namespace quillora {

std::string userDefaultsKey() { return std::string(SettingsKey) + "\\UserDefaults"; }

std::string readUserDefault(std::string_view name) {
    return readRegistryString(RegistryHive::CurrentUser, userDefaultsKey(), name);
}

std::string userDefaultRefusal(std::string_view name, std::string_view value) {
    // Counted without converting when the bytes alone settle it: a UTF-8
    // text has at most as many UTF-16 units as bytes, and at least a
    // quarter as many.
    auto longer = [](std::string_view text, std::size_t limit) {
        if (text.size() <= limit) return false;
        if (text.size() / 4 > limit) return true;
        return utf8ToWide(text).size() > limit;
    };
    if (longer(name, kMaxUserDefaultNameLength)) {
        return "Invalid function call. The key is longer than " +
               std::to_string(kMaxUserDefaultNameLength) + " characters.";
    }
    if (longer(value, kMaxUserDefaultValueLength)) {
        return "Invalid function call. The value is longer than " +
               std::to_string(kMaxUserDefaultValueLength) + " characters.";
    }
    return {};
}

ErrorCode writeUserDefault(std::string_view name, std::string_view value) {
    if (!userDefaultRefusal(name, value).empty()) return ErrorCode::kBadArguments;
    // The page is never told of a failed write: it reads the value back
    // empty, as it would after a fresh install.
    (void)writeRegistryString(RegistryHive::CurrentUser, userDefaultsKey(), name, value);
    return ErrorCode::kSuccess;
}

}  // namespace quillora
