// The desktop wallpaper and background colour: the stand-in for
// SystemParametersInfoW with SPI_SETDESKWALLPAPER and SPI_GETDESKWALLPAPER,
// and for SetSysColors with COLOR_BACKGROUND.
//
// Both are kept where Windows keeps them, in the current user's hive:
// "Control Panel\Desktop" `Wallpaper` (REG_SZ, the image's full path, "" for
// none) and "Control Panel\Colors" `Background` (REG_SZ, "R G B"). What the
// desktop shows, picture, colour or slideshow, is recorded as the shell
// records it: `BackgroundType` (REG_DWORD) under kBackgroundTypeKey, written
// here and by the slideshow stand-in (platform/com/desktop_wallpaper.h).
// Nothing is drawn: the desktop service reads these values. Every function answers a Windows error
// number; no state; any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win32_error.h"

namespace quillora::platform {

inline constexpr std::uint32_t kSpiSetDeskWallpaper = 20;
inline constexpr std::uint32_t kSpiGetDeskWallpaper = 115;
inline constexpr std::uint32_t kSpifUpdateIniFile = 0x1;
inline constexpr std::uint32_t kSpifSendWinIniChange = 0x2;
inline constexpr int kColorBackground = 1;
inline constexpr std::uint32_t kMaxWallpaperUnits = 260;  // MAX_PATH, terminator included

inline constexpr std::string_view kBackgroundTypeKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Wallpapers";
inline constexpr std::string_view kBackgroundTypeName = "BackgroundType";
inline constexpr std::uint32_t kBackgroundPicture = 0;
inline constexpr std::uint32_t kBackgroundSolidColour = 1;
inline constexpr std::uint32_t kBackgroundSlideshow = 2;

// Sets the wallpaper and records the background as a picture (a colour for
// an empty path, which removes the wallpaper). A path that names no file
// gives kErrorFileNotFound (as on Windows), a folder kErrorAccessDenied, a
// path of kMaxWallpaperUnits units or more kErrorInvalidParameter. The flags
// are accepted as Windows takes them; the value is always stored, since the
// hive is where the desktop reads it.
Win32Error setDeskWallpaper(std::u16string_view path, std::uint32_t winIniFlags);

// The current wallpaper's path into `buffer` (at most `units` - 1 units and a
// NUL); "" when none is set.
Win32Error getDeskWallpaper(char16_t* buffer, std::uint32_t units);

// SetSysColors for one element; only kColorBackground is kept here.
// `colorRef` is 0x00BBGGRR.
Win32Error setSysColor(int element, std::uint32_t colorRef);

}  // namespace quillora::platform
