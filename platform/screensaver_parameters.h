// The screensaver's timeout and password-on-resume flag: the stand-in for
// SystemParametersInfoW with SPI_GET/SETSCREENSAVETIMEOUT and
// SPI_GET/SETSCREENSAVESECURE.
//
// Kept where Windows keeps them, in the current user's hive under
// "Control Panel\Desktop": `ScreenSaveTimeOut` (REG_SZ, seconds) and
// `ScreenSaverIsSecure` (REG_SZ, "1" or "0"); a value never written reads as
// Windows' default (600 seconds, not secure). Every function answers a
// Windows error number; no state; any thread.
#pragma once

#include <cstdint>

#include "platform/win32_error.h"

namespace quillora::platform {

inline constexpr std::uint32_t kSpiGetScreenSaveTimeout = 0x000E;
inline constexpr std::uint32_t kSpiSetScreenSaveTimeout = 0x000F;
inline constexpr std::uint32_t kSpiGetScreenSaveSecure = 0x0076;
inline constexpr std::uint32_t kSpiSetScreenSaveSecure = 0x0077;

// `seconds` is the call's unsigned parameter: more than 2147483647 (a negative
// number passed in) is refused with kErrorInvalidParameter.
Win32Error setScreenSaveTimeout(std::uint32_t seconds, std::uint32_t winIniFlags);
Win32Error getScreenSaveTimeout(std::int32_t& seconds);
Win32Error setScreenSaveSecure(bool secure, std::uint32_t winIniFlags);
Win32Error getScreenSaveSecure(std::uint32_t& secure);

}  // namespace quillora::platform
