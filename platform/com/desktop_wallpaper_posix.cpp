/*
 * Implements the wallpaper object by reading and writing values in the current user's hive through
 * the platform registry helpers, with Win32 errors turned into HRESULTs. Creating the object needs
 * an apartment on the calling thread. shCreateItemFromParsingName accepts only a path that exists,
 * and the item array carries that path into SetSlideshow.
 */
#include "platform/com/desktop_wallpaper.h"

#include <sys/stat.h>

#include "platform/registry_values.h"
#include "platform/utf_conversion.h"
#include "platform/wallpaper_parameters.h"
#include "platform/win32_error.h"

namespace quillora::com {
namespace {

using platform::RegistryHive;

constexpr const char* kSlideshowKey = "Control Panel\\Personalization\\Desktop Slideshow";
constexpr const char* kDesktopKey = "Control Panel\\Desktop";

// Success maps to kOk; any other error becomes a failure HRESULT.
HRESULT written(platform::Win32Error error) { return hresultFromWin32(error); }

HRESULT writeNumber(const char* key, const char* name, std::uint32_t value) {
    return written(platform::writeDwordValue(RegistryHive::CurrentUser, key, name, value));
}

HRESULT writeText(const char* key, const char* name, const std::string& text) {
    return written(platform::writeStringValue(RegistryHive::CurrentUser, key, name, text));
}

// Ill-formed UTF-16 becomes an empty string, which SetSlideshow and shCreateItemFromParsingName
// reject.
std::string utf8(const std::u16string& text) {
    return platform::strictUtf16ToUtf8(text).value_or(std::string());
}

// WallpaperStyle and TileWallpaper as Windows writes them for each position.
std::pair<const char*, const char*> styleOf(WallpaperPosition position) {
    switch (position) {
        case WallpaperPosition::Center:
            return {"0", "0"};
        case WallpaperPosition::Tile:
            return {"0", "1"};
        case WallpaperPosition::Stretch:
            return {"2", "0"};
        case WallpaperPosition::Fit:
            return {"6", "0"};
        case WallpaperPosition::Fill:
            return {"10", "0"};
        case WallpaperPosition::Span:
            return {"22", "0"};
    }
    // Reached only for a value outside the enumerators, such as position 7; SetPosition then
    // answers kInvalidArgument.
    return {nullptr, nullptr};
}

}  // namespace

HRESULT DesktopWallpaper::Enable(bool enable) {
    return writeNumber(kDesktopKey, "WallpaperEnabled", enable ? 1 : 0);
}

HRESULT DesktopWallpaper::SetSlideshow(const ShellItemArray& items) {
    const std::string folder = utf8(items.folder);
    if (folder.empty()) return kInvalidArgument;
    // Showing a slideshow enables the wallpaper again; an unchanged folder is
    // accepted without change (S_FALSE).
    if (HRESULT result = writeNumber(kDesktopKey, "WallpaperEnabled", 1); failed(result))
        return result;
    // The shell turns the slideshow on again even for the folder it has.
    if (HRESULT result = written(platform::writeDwordValue(
            RegistryHive::CurrentUser, platform::kBackgroundTypeKey, platform::kBackgroundTypeName,
            platform::kBackgroundSlideshow));
        failed(result))
        return result;
    const auto current =
        platform::readStringValue(RegistryHive::CurrentUser, kSlideshowKey, "ImagesRootPath");
    // The comparison is byte-exact on the UTF-8 text, so the same folder spelled with a trailing
    // slash counts as changed and is written again.
    if (current == folder) return kFalse;
    return writeText(kSlideshowKey, "ImagesRootPath", folder);
}

HRESULT DesktopWallpaper::GetSlideshowOptions(std::uint32_t& options, std::uint32_t& tick) {
    // Any nonzero Shuffle maps to the flag; a missing value reads as off.
    options =
        platform::readDwordValue(RegistryHive::CurrentUser, kSlideshowKey, "Shuffle").value_or(0) !=
                0
            ? kSlideshowShuffleImages
            : 0;
    // A missing Interval reads as 1800000 ms, thirty minutes.
    tick = platform::readDwordValue(RegistryHive::CurrentUser, kSlideshowKey, "Interval")
               .value_or(1800000);
    return kOk;
}

HRESULT DesktopWallpaper::SetSlideshowOptions(std::uint32_t options, std::uint32_t tick) {
    // Only the shuffle bit is kept. SetSlideshowOptions(3, 60000) stores Shuffle 1 and Interval
    // 60000.
    const std::uint32_t shuffle = (options & kSlideshowShuffleImages) != 0 ? 1 : 0;
    // Shuffle is written first, so a failed Interval write leaves the new Shuffle in place.
    if (HRESULT result = writeNumber(kSlideshowKey, "Shuffle", shuffle); failed(result))
        return result;
    return writeNumber(kSlideshowKey, "Interval", tick);
}

HRESULT DesktopWallpaper::SetPosition(WallpaperPosition position) {
    const auto [style, tile] = styleOf(position);
    if (style == nullptr) return kInvalidArgument;
    // Fit writes "6" then "0"; a failed TileWallpaper write leaves the new style in place.
    if (HRESULT result = writeText(kDesktopKey, "WallpaperStyle", style); failed(result))
        return result;
    return writeText(kDesktopKey, "TileWallpaper", tile);
}

HRESULT DesktopWallpaper::SetBackgroundColor(std::uint32_t color) {
    return hresultFromWin32(platform::setSysColor(platform::kColorBackground, color));
}

HRESULT coCreateDesktopWallpaper(std::unique_ptr<DesktopWallpaper>& out) {
    // Either apartment kind is enough.
    if (currentApartment() == Apartment::None) return kNotInitialized;
    out = std::make_unique<DesktopWallpaper>();
    return kOk;
}

HRESULT shCreateItemFromParsingName(const std::u16string& path, ShellItem& out) {
    const std::string name = utf8(path);
    struct stat info {};
    // Files and folders both pass; a path whose text does not convert reads as file not found.
    if (name.empty() || stat(name.c_str(), &info) != 0) {
        return hresultFromWin32(platform::kErrorFileNotFound);
    }
    out.path = path;
    return kOk;
}

HRESULT shCreateShellItemArrayFromShellItem(const ShellItem& item, ShellItemArray& out) {
    // Only an empty path is rejected; whether it exists is not checked here.
    if (item.path.empty()) return kInvalidArgument;
    out.folder = item.path;
    return kOk;
}

}  // namespace quillora::com
