// Facts about this machine that the pages ask for: the interface language,
// the capability mask and the client version text.
//
// Pure functions over the environment; any thread (the bindings call them on
// the renderer thread).
#pragma once

#include <cstdint>
#include <string>

namespace quillora {

// Language code, "_", country code, as en_US. The C locale counts as en_US;
// a locale without a country gives an empty country part after the "_".
std::string interfaceLanguageTag();

// 0x20F with 0x1E0 on Windows 8 and later (1007), with 0xE0 before (751).
std::int32_t capabilityMask();

// "W" + the program's version.
std::string clientVersionText();

}  // namespace quillora
