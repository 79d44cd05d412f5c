// One-call reads and writes of single registry values, for the stand-ins that
// keep Windows' state in the registry (power scheme, update checker, desktop
// wallpaper). Each call opens the key, does its one operation and closes it;
// a write creates the key and its parents. Paths and names are UTF-8.
//
// Any thread may call them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "platform/win32_error.h"

namespace quillora::platform {

// The REG_DWORD value, or std::nullopt when it is missing or of another type.
std::optional<std::uint32_t> readDwordValue(RegistryHive hive, std::string_view keyPath,
                                            std::string_view name);
// The REG_SZ text up to its first NUL, or std::nullopt when missing or of
// another type.
std::optional<std::string> readStringValue(RegistryHive hive, std::string_view keyPath,
                                           std::string_view name);

// Windows error numbers: 0 on success.
Win32Error writeDwordValue(RegistryHive hive, std::string_view keyPath, std::string_view name,
                           std::uint32_t value);
Win32Error writeStringValue(RegistryHive hive, std::string_view keyPath, std::string_view name,
                            std::string_view text);

}  // namespace quillora::platform
