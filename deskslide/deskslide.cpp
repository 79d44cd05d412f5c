#include "deskslide/deskslide.h"

#include <new>

#include "platform/com/desktop_wallpaper.h"

namespace {

using namespace quillora::com;

constexpr int kPathUnits = 260;
constexpr std::uint32_t kBlack = 0;

// The object made and the export's own calls made on it, as an HRESULT
// whatever they throw: the exports are called from C.
template <typename Steps>
HRESULT createAndRun(Steps& steps) noexcept {
    try {
        std::unique_ptr<DesktopWallpaper> wallpaper;
        const HRESULT created = coCreateDesktopWallpaper(wallpaper);
        return failed(created) ? created : steps(*wallpaper);  // released on the way out
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kFail;
    }
}

// The frame every export shares: apartment, object, the export's own calls,
// release, apartment closed. A failing start leaves nothing to undo.
template <typename Steps>
HRESULT withDesktopWallpaper(Steps steps) noexcept {
    if (const HRESULT started = coInitialize(); failed(started)) return started;
    const HRESULT result = createAndRun(steps);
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

std::int32_t ActivateWallpaper(const char* folder) noexcept {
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

std::int32_t DeactivateWallpaper() noexcept {
    return withDesktopWallpaper([](DesktopWallpaper& wallpaper) -> HRESULT {
        if (const HRESULT result = wallpaper.Enable(false); failed(result)) return result;
        wallpaper.SetBackgroundColor(kBlack);
        return kOk;
    });
}

std::int32_t SetWallpaperRotationFrequency(std::int32_t seconds) noexcept {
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

std::int32_t UpdateWallpaperStyle() noexcept {
    return withDesktopWallpaper([](DesktopWallpaper& wallpaper) -> HRESULT {
        const HRESULT result = wallpaper.SetPosition(WallpaperPosition::Fill);
        return failed(result) ? result : kOk;
    });
}
