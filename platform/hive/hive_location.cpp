/*
 * Builds a hive file's location from a hive and a folder, and on each call picks that folder from
 * the environment.
 */
#include "platform/hive/hive_location.h"

#include <cstdlib>

#include "platform/win32_error.h"

namespace quillora::platform::hive {
namespace {

// Set and not empty; XDG folders must also be absolute to count.
const char* environmentValue(const char* name, bool mustBeAbsolute) {
    // An empty variable counts as unset, and a relative XDG value is ignored, so the search falls
    // through to the next source.
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') return nullptr;
    if (mustBeAbsolute && value[0] != '/') return nullptr;
    return value;
}

}  // namespace

HiveLocation hiveLocationIn(RegistryHive hive, std::string folder) {
    HiveLocation location;
    location.rootName =
        hive == RegistryHive::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
    location.fileName = location.rootName + ".reg";
    location.folder = std::move(folder);
    return location;
}

Win32Error locateHive(RegistryHive hive, HiveLocation& out) {
    // QUILLORA_REGISTRY_DIR wins for both hives and, unlike the XDG ones, may be relative; with it
    // unset and XDG_CONFIG_HOME=/home/a/.cfg, the user hive is
    // /home/a/.cfg/quillora/registry/HKEY_CURRENT_USER.reg.
    if (const char* dir = environmentValue("QUILLORA_REGISTRY_DIR", false)) {
        out = hiveLocationIn(hive, dir);
    } else if (hive == RegistryHive::LocalMachine) {
        out = hiveLocationIn(hive, "/etc/quillora/registry");
    } else if (const char* config = environmentValue("XDG_CONFIG_HOME", true)) {
        out = hiveLocationIn(hive, std::string(config) + "/quillora/registry");
    } else if (const char* home = environmentValue("HOME", true)) {
        out = hiveLocationIn(hive, std::string(home) + "/.config/quillora/registry");
    } else {
        return kErrorPathNotFound;
    }
    return kErrorSuccess;
}

}  // namespace quillora::platform::hive
