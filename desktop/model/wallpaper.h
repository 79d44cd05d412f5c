// What the desktop shows: one picture placed by a style over a background
// colour, or the colour alone. The desktop service reads it from the user
// hive ("Control Panel\Desktop" and "Control Panel\Colors", or the slideshow's
// current picture) and hands it to a back end.
//
// Plain values; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillora::desktop {

// How a picture covers a monitor, as Windows draws each position
// ("WallpaperStyle" / "TileWallpaper" in the hive).
enum class WallpaperStyle {
    Center,   // unscaled, centred, cut where larger; the colour around it
    Tile,     // unscaled copies from the monitor's top left corner
    Stretch,  // scaled to the monitor, proportions lost
    Fit,      // scaled until one side fits, whole, the colour beside it
    Fill,     // scaled until both sides cover, centred, cut
    Span,     // one Fill across the box around all monitors
};

// The style's name in the log: "centre", "tile", "stretch", "fit", "fill",
// "span".
constexpr std::string_view styleName(WallpaperStyle style) {
    switch (style) {
        case WallpaperStyle::Center:
            return "centre";
        case WallpaperStyle::Tile:
            return "tile";
        case WallpaperStyle::Stretch:
            return "stretch";
        case WallpaperStyle::Fit:
            return "fit";
        case WallpaperStyle::Fill:
            return "fill";
        case WallpaperStyle::Span:
            return "span";
    }
    return "fill";
}

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
};

// Where a picture's path came from, which decides how far it is trusted:
// the user's own choice may be a link they made; a name from a folder
// listing may have been planted by anyone who can write to the folder.
enum class PictureSource { Chosen, FolderListing };

struct Wallpaper {
    std::string imagePath;  // a full path; empty: the colour alone
    WallpaperStyle style = WallpaperStyle::Fill;
    Rgb background;  // around a centred or fitted picture, and without one
    PictureSource source = PictureSource::Chosen;

    bool operator==(const Wallpaper&) const = default;
};

}  // namespace quillora::desktop
