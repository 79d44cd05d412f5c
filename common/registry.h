// The five registry functions through which the programs read and write
// their settings, and the key they keep them under.
//
// Each call opens its key, does its one operation and closes the key again;
// nothing is kept between calls, so any thread may call them. Text is UTF-8
// here and UTF-16 in the registry. They report only through their result:
// they never throw, show or log anything, and the Windows error behind a
// failure is not passed on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error_code.h"
#include "platform/registry.h"

namespace quillora {

using RegistryHive = platform::RegistryHive;

// The programs' own key; under HKEY_LOCAL_MACHINE it holds the installation
// values, under HKEY_CURRENT_USER the user's.
inline constexpr std::string_view SettingsKey = "SOFTWARE\\Orvane Games\\RirUzuzezUrizi";

// The text of a value, read through a buffer of 2048 bytes: the longest text
// read whole has 1023 UTF-16 units. Empty on any failure, also for longer
// text; the value's type is not examined.
std::string readRegistryString(RegistryHive hive, std::string_view keyPath,
                               std::string_view valueName);

// A REG_DWORD value. kRegistryReadFailed (11) on any failure, also for a
// value of another type; `out` is then left alone.
[[nodiscard]] ErrorCode readRegistryDword(RegistryHive hive, std::string_view keyPath,
                                          std::string_view valueName, std::uint32_t& out);

// Stores the text as REG_SZ, creating the key and its missing parents first.
// kRegistryWriteFailed (12) on failure.
[[nodiscard]] ErrorCode writeRegistryString(RegistryHive hive, std::string_view keyPath,
                                            std::string_view valueName, std::string_view text);

// Stores the number as REG_DWORD, creating the key and its missing parents
// first. kRegistryWriteFailed (12) on failure.
[[nodiscard]] ErrorCode writeRegistryDword(RegistryHive hive, std::string_view keyPath,
                                           std::string_view valueName, std::uint32_t value);

// Deletes a value. A key that does not exist gives success (nothing to
// delete); a value missing from an existing key, or any other failure, gives
// kRegistryWriteFailed (12).
[[nodiscard]] ErrorCode deleteRegistryValue(RegistryHive hive, std::string_view keyPath,
                                            std::string_view valueName);

}  // namespace quillora
