// What the user hive says the desktop shows, read the way the Windows shell
// reads it: "Control Panel\Desktop" (Wallpaper, WallpaperStyle,
// TileWallpaper, WallpaperEnabled), "Control Panel\Colors" (Background),
// "Control Panel\Personalization\Desktop Slideshow" (ImagesRootPath,
// Shuffle, Interval) and the background type the shell records
// (platform/wallpaper_parameters.h).
//
// Plain values and pure functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "desktop/model/wallpaper.h"

namespace quillora::desktop {

// The keys whose values decide what the desktop shows: the service watches
// each of them.
inline constexpr std::array<std::string_view, 4> kDesktopSettingKeys = {
    "Control Panel\\Desktop",
    "Control Panel\\Colors",
    "Control Panel\\Personalization\\Desktop Slideshow",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Wallpapers",
};

// The slideshow's interval limits, those of the assistant's rotation.
inline constexpr std::uint32_t kMinSlideshowIntervalMs = 60'000;
inline constexpr std::uint32_t kMaxSlideshowIntervalMs = 86'400'000;
inline constexpr std::uint32_t kDefaultSlideshowIntervalMs = 1'800'000;

struct SlideshowSettings {
    std::string folder;  // ImagesRootPath
    bool shuffle = false;
    std::uint32_t intervalMs = kDefaultSlideshowIntervalMs;  // within the limits

    bool operator==(const SlideshowSettings&) const = default;
};

struct DesktopSettings {
    enum class Shows { Colour, Picture, Slideshow };

    // The hive names what the desktop shows: it holds `Wallpaper` (empty
    // too: the wallpaper was removed), `WallpaperEnabled`, `BackgroundType`
    // or the slideshow's `ImagesRootPath`, which our programs write when the
    // user chooses art or none. Style, colour, shuffle and interval alone
    // only say how a choice shows (the configurator sets the interval before
    // any art is chosen). Without a choice the desktop keeps its own
    // wallpaper: a new account's hive is empty.
    bool chosen = false;
    Shows shows = Shows::Colour;
    // The picture (Wallpaper) with its style and the colour; for a
    // slideshow, the style and colour its pictures are shown with. The path
    // is empty unless a picture shows.
    Wallpaper wallpaper;
    SlideshowSettings slideshow;

    bool operator==(const DesktopSettings&) const = default;
};

// The current user's values now. A missing or unreadable value counts as
// absent; nothing fails.
DesktopSettings readDesktopSettings();

// WallpaperStyle and TileWallpaper as Windows writes them: "0"/"0" centre,
// "0"/"1" tile, "2" stretch, "6" fit, "10" fill, "22" span; anything else
// fill.
WallpaperStyle styleFromHive(std::string_view wallpaperStyle, std::string_view tileWallpaper);

// "R G B", each 0 to 255; anything else black.
Rgb colourFromHive(std::string_view background);

// Interval as the hive holds it, held to the limits.
std::uint32_t slideshowIntervalMs(std::uint32_t stored);

}  // namespace quillora::desktop
