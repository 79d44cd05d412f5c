#include "deskslide/deskslide.h"

#include "platform/com/desktop_wallpaper.h"

namespace {

using namespace quillora::com;

constexpr int kPathUnits = 260;
constexpr std::uint32_t kBlack = 0;

// The frame every export shares: apartment, object, the export's own calls,
// release, apartment closed. A failing start leaves nothing to undo.
template <typename Steps>
HRESULT withDesktopWallpaper(Steps steps) {
    if (const HRESULT started = coInitialize(); failed(started)) return started;
    std::unique_ptr<DesktopWallpaper> wallpaper;
    HRESULT result = coCreateDesktopWallpaper(wallpaper);
    if (!failed(result)) {
        result = steps(*wallpaper);
        wallpaper.reset();  // Release
    }
    coUninitialize();
    return result;
}

// The folder as a one-element shell item array; a path that is not valid
// UTF-8 or does not fit the buffer fails here and is never handed on cut.
HRESULT folderItems(const char* folder, ShellItemArray& items) {
    char16_t path[kPathUnits];
    quillora::platform::Win32Error error = quillora::platform::kErrorSuccess;
    if (multiByteToWideChar(folder, path, kPathUnits, error) == 0) return hresultFromWin32(error);
    ShellItem item;
    if (const HRESULT result = shCreateItemFromParsingName(path, item); failed(result))
        return result;
    return shCreateShellItemArrayFromShellItem(item, items);
}

}  // namespace

std::int32_t ActivateWallpaper(const char* folder) {
    return withDesktopWallpaper([folder](DesktopWallpaper& wallpaper) -> HRESULT {
        if (const HRESULT result = wallpaper.Enable(false); failed(result)) return result;
        ShellItemArray items;
        if (const HRESULT result = folderItems(folder, items); failed(result)) return result;
        const HRESULT set = wallpaper.SetSlideshow(items);
        if (failed(set) || set == kFalse) return set;
        std::uint32_t options = 0, tick = 0;
        if (const HRESULT result = wallpaper.GetSlideshowOptions(options, tick); failed(result))
            return result;
        if (const HRESULT result = wallpaper.SetSlideshowOptions(kSlideshowShuffleImages, tick);
            failed(result)) {
            return result;
        }
        return kOk;
    });
}

std::int32_t DeactivateWallpaper() {
    return withDesktopWallpaper([](DesktopWallpaper& wallpaper) -> HRESULT {
        if (const HRESULT result = wallpaper.Enable(false); failed(result)) return result;
        wallpaper.SetBackgroundColor(kBlack);
        return kOk;
    });
}

std::int32_t SetWallpaperRotationFrequency(std::int32_t seconds) {
    return withDesktopWallpaper([seconds](DesktopWallpaper& wallpaper) -> HRESULT {
        std::uint32_t options = 0, tick = 0;
        if (const HRESULT result = wallpaper.GetSlideshowOptions(options, tick); failed(result))
            return result;
        const auto milliseconds = static_cast<std::uint32_t>(seconds) * 1000u;
        if (const HRESULT result =
                wallpaper.SetSlideshowOptions(kSlideshowShuffleImages, milliseconds);
            failed(result)) {
            return result;
        }
        return kOk;
    });
}

std::int32_t UpdateWallpaperStyle() {
    return withDesktopWallpaper([](DesktopWallpaper& wallpaper) -> HRESULT {
        const HRESULT result = wallpaper.SetPosition(WallpaperPosition::Fill);
        return failed(result) ? result : kOk;
    });
}
