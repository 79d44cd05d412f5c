// HiveLocation: where the file of one hive lives on this machine.
//
// Resolved from the environment each time a key is opened, because tests
// (and people) point QUILLORA_REGISTRY_DIR elsewhere between runs. Pure data;
// any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/registry.h"
#include "platform/win32_error.h"

namespace quillora::platform::hive {

struct HiveLocation {
    std::string folder;    // holds the hive file, its lock file and temporary files
    std::string fileName;  // "HKEY_CURRENT_USER.reg"
    std::string rootName;  // "HKEY_CURRENT_USER", the root every section names

    std::string filePath() const { return folder + '/' + fileName; }
};

// The hive's location in `folder` (an open key keeps the folder it was opened in).
HiveLocation hiveLocationIn(RegistryHive hive, std::string folder);

// The hive's location as the environment says now: $QUILLORA_REGISTRY_DIR,
// else ${XDG_CONFIG_HOME:-$HOME/.config}/quillora/registry for the user hive
// and /etc/quillora/registry for the machine hive. kErrorPathNotFound when
// the user hive has no home to live in.
Win32Error locateHive(RegistryHive hive, HiveLocation& out);

}  // namespace quillora::platform::hive
