// The pages' own small preferences, kept between runs as REG_SZ values of the
// user defaults key, one value per name the page chooses.
//
// Called by the page bindings on the renderer thread; no state of its own
// (the registry functions open and close the key per call).
#pragma once

#include <string>
#include <string_view>

namespace quillora {

// SettingsKey + "\UserDefaults" under HKEY_CURRENT_USER.
std::string userDefaultsKey();

// The stored text, or empty when the key or value is missing, unreadable or
// longer than 1023 UTF-16 units.
std::string readUserDefault(std::string_view name);

// Stores the text, creating the key when missing. A failure is not reported:
// the page has no use for it.
void writeUserDefault(std::string_view name, std::string_view value);

}  // namespace quillora
