/*
 * Reads the current user's desktop, colour and slideshow values from the hive and turns them into
 * one DesktopSettings. readDesktopSettings reads each value, with absent ones falling back to
 * defaults. It passes the raw strings and numbers to the parsers styleFromHive, colourFromHive and
 * slideshowIntervalMs, which can also be used alone. showsFrom decides which background shows from
 * the enabled flag, the background type, the wallpaper path and the slideshow folder.
 */
#include "desktop/wallpaper/desktop_settings.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/registry_values.h"
#include "platform/wallpaper_parameters.h"

namespace quillora::desktop {
namespace {

using platform::RegistryHive;

// Taken by position from the watched list, so the keys read here are the keys the service watches.
constexpr std::string_view kDesktopKey = kDesktopSettingKeys[0];
constexpr std::string_view kColorsKey = kDesktopSettingKeys[1];
constexpr std::string_view kSlideshowKey = kDesktopSettingKeys[2];
static_assert(kDesktopSettingKeys[3] == platform::kBackgroundTypeKey);

// Keeps an absent value apart from an empty one, which matters for `chosen`; text() collapses both
// to "".
std::optional<std::string> storedText(std::string_view key, std::string_view name) {
    return platform::readStringValue(RegistryHive::CurrentUser, key, name);
}

std::string text(std::string_view key, std::string_view name) {
    return storedText(key, name).value_or("");
}

std::optional<std::uint32_t> number(std::string_view key, std::string_view name) {
    return platform::readDwordValue(RegistryHive::CurrentUser, key, name);
}

// Which background shows. The shell's own record decides; without one, a
// wallpaper that is set shows, as before the shell kept a record.
DesktopSettings::Shows showsFrom(std::optional<std::uint32_t> backgroundType, bool enabled,
                                 const std::string& wallpaper, const std::string& slideshowFolder) {
    using Shows = DesktopSettings::Shows;
    // A disabled wallpaper shows the colour even when a slideshow is recorded.
    if (!enabled) return Shows::Colour;
    const Shows picture = wallpaper.empty() ? Shows::Colour : Shows::Picture;
    if (!backgroundType) return picture;
    switch (*backgroundType) {
        case platform::kBackgroundSolidColour:
            return Shows::Colour;
        case platform::kBackgroundSlideshow:
            // A slideshow type without a folder falls back: wallpaper "a.jpg" gives Picture, and
            // an empty wallpaper gives Colour.
            return slideshowFolder.empty() ? picture : Shows::Slideshow;
        default:
            return picture;
    }
}

}  // namespace

WallpaperStyle styleFromHive(std::string_view wallpaperStyle, std::string_view tileWallpaper) {
    if (wallpaperStyle == "0") {
        // TileWallpaper is only looked at when the style is "0"; "2" with tile "1" still
        // stretches.
        return tileWallpaper == "1" ? WallpaperStyle::Tile : WallpaperStyle::Center;
    }
    if (wallpaperStyle == "2") return WallpaperStyle::Stretch;
    if (wallpaperStyle == "6") return WallpaperStyle::Fit;
    if (wallpaperStyle == "22") return WallpaperStyle::Span;
    // "10", an empty string (the value is absent) and any unknown style all fill.
    return WallpaperStyle::Fill;
}

Rgb colourFromHive(std::string_view background) {
    // from_chars into a byte rejects anything above 255 or signed. "255 128 0" gives {255, 128,
    // 0}, while "256 0 0", "1  2 3" and "1 2 3 " all give black.
    std::uint8_t parts[3] = {};
    const char* at = background.data();
    const char* const end = background.data() + background.size();
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at == end || *at != ' ') return {};
            ++at;
        }
        const auto [next, error] = std::from_chars(at, end, parts[i]);
        if (error != std::errc() || next == at) return {};
        at = next;
    }
    if (at != end) return {};
    return {parts[0], parts[1], parts[2]};
}

std::uint32_t slideshowIntervalMs(std::uint32_t stored) {
    // Stored 0 or 1000 becomes 60000; 100000000 becomes 86400000.
    return std::clamp(stored, kMinSlideshowIntervalMs, kMaxSlideshowIntervalMs);
}

DesktopSettings readDesktopSettings() {
    DesktopSettings settings;
    const std::optional<std::string> folder = storedText(kSlideshowKey, "ImagesRootPath");
    settings.slideshow.folder = folder.value_or("");
    settings.slideshow.shuffle = number(kSlideshowKey, "Shuffle").value_or(0) != 0;
    settings.slideshow.intervalMs = slideshowIntervalMs(
        number(kSlideshowKey, "Interval").value_or(kDefaultSlideshowIntervalMs));
    const std::optional<std::string> storedWallpaper = storedText(kDesktopKey, "Wallpaper");
    const std::string wallpaper = storedWallpaper.value_or("");
    const std::optional<std::uint32_t> backgroundType =
        number(platform::kBackgroundTypeKey, platform::kBackgroundTypeName);
    const std::optional<std::uint32_t> enabled = number(kDesktopKey, "WallpaperEnabled");
    // Any one of these four present, even an empty Wallpaper, counts as a choice.
    settings.chosen = storedWallpaper || backgroundType || enabled || folder;
    settings.shows =
        showsFrom(backgroundType, enabled.value_or(1) != 0, wallpaper, settings.slideshow.folder);
    if (settings.shows == DesktopSettings::Shows::Picture) settings.wallpaper.imagePath = wallpaper;
    // Style and colour are read whatever shows, since a slideshow's pictures are laid out with
    // them.
    settings.wallpaper.style =
        styleFromHive(text(kDesktopKey, "WallpaperStyle"), text(kDesktopKey, "TileWallpaper"));
    settings.wallpaper.background = colourFromHive(text(kColorsKey, "Background"));
    return settings;
}

}  // namespace quillora::desktop
