/*
 * Keeps the pages' preferences as string values under the user defaults key in the current user's
 * hive; a read returns the stored text, and writes discard any error.
 */
#include "browser/bridge/user_defaults.h"

#include "common/registry.h"

namespace quillora {

std::string userDefaultsKey() { return std::string(SettingsKey) + "\\UserDefaults"; }

std::string readUserDefault(std::string_view name) {
    return readRegistryString(RegistryHive::CurrentUser, userDefaultsKey(), name);
}

void writeUserDefault(std::string_view name, std::string_view value) {
    [[maybe_unused]] const ErrorCode ignored =
        writeRegistryString(RegistryHive::CurrentUser, userDefaultsKey(), name, value);
}

}  // namespace quillora
