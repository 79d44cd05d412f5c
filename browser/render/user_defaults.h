// The pages' own small preferences, kept between runs as REG_SZ values of the
// user defaults key, one value per name the page chooses.
//
// Called by the page bindings on the renderer thread; no state of its own
// (the registry functions open and close the key per call).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/error_code.h"

namespace quillora {

// SettingsKey + "\UserDefaults" under HKEY_CURRENT_USER.
std::string userDefaultsKey();

// The stored text, or empty when the key or value is missing, unreadable or
// longer than 1023 UTF-16 units.
std::string readUserDefault(std::string_view name);

// What a page may store, in UTF-16 units as the registry counts them. Names:
// Windows' own limit for a value name. Values: what readUserDefault can give
// back (its 1023 units and the terminator make 2048 bytes, the size up to
// which Windows advises keeping data in the registry); a longer value could
// never be read, and would only make the hive, and every later settings
// write, larger.
inline constexpr std::size_t kMaxUserDefaultNameLength = 16383;
inline constexpr std::size_t kMaxUserDefaultValueLength = 1023;

// Stores the text, creating the key when missing. A name or value over the
// limits above is not stored: a warning line on the application log says
// which, and the answer is ErrorCode::kBadArguments. A failure of the write
// itself is not reported: the page has no use for it.
[[nodiscard]] ErrorCode writeUserDefault(std::string_view name, std::string_view value);

}  // namespace quillora
