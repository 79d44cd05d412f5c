// The desktop-wallpaper object stand-in (IDesktopWallpaper and the shell
// items that name the slideshow folder). Its state lives where Windows keeps
// it, in the user hive:
//   Control Panel\Personalization\Desktop Slideshow  "ImagesRootPath" (the
//     folder), "Shuffle" (0 or 1), "Interval" (the tick in milliseconds)
//   Control Panel\Desktop  "WallpaperStyle" / "TileWallpaper" (the position),
//     "WallpaperEnabled" (0 after Enable(false), 1 once a slideshow is set)
//   Control Panel\Colors  "Background" ("R G B")
//
// Objects are created and used on one thread, inside its apartment; the
// creator owns them (Release is the destructor).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/com/com.h"

namespace quillora::com {

inline constexpr std::uint32_t kSlideshowShuffleImages = 1;  // DSO_SHUFFLEIMAGES

enum class WallpaperPosition : std::int32_t {  // DESKTOP_WALLPAPER_POSITION
    Center = 0,
    Tile = 1,
    Stretch = 2,
    Fit = 3,
    Fill = 4,
    Span = 5,
};

// A shell item of a file-system path (IShellItem).
struct ShellItem {
    std::u16string path;
};

// IShellItemArray, as the slideshow takes it: the folders it shows.
struct ShellItemArray {
    std::u16string folder;
};

class QUILLORA_COM_EXPORT DesktopWallpaper {
  public:
    virtual ~DesktopWallpaper() = default;
    HRESULT Enable(bool enable);
    // Makes `items` the slideshow and records the background as one
    // (BackgroundType, platform/wallpaper_parameters.h); kFalse when `items`
    // already is the slideshow, which is shown again all the same.
    HRESULT SetSlideshow(const ShellItemArray& items);
    HRESULT GetSlideshowOptions(std::uint32_t& options, std::uint32_t& tickMilliseconds);
    HRESULT SetSlideshowOptions(std::uint32_t options, std::uint32_t tickMilliseconds);
    HRESULT SetPosition(WallpaperPosition position);
    // COLORREF: 0x00BBGGRR.
    HRESULT SetBackgroundColor(std::uint32_t color);
};

// CoCreateInstance of the desktop-wallpaper class: kNotInitialized outside an
// apartment.
QUILLORA_COM_EXPORT HRESULT coCreateDesktopWallpaper(std::unique_ptr<DesktopWallpaper>& out);
// SHCreateItemFromParsingName: the path must name something that exists.
QUILLORA_COM_EXPORT HRESULT shCreateItemFromParsingName(const std::u16string& path, ShellItem& out);
// SHCreateShellItemArrayFromShellItem.
QUILLORA_COM_EXPORT HRESULT shCreateShellItemArrayFromShellItem(const ShellItem& item,
                                                                ShellItemArray& out);

}  // namespace quillora::com
