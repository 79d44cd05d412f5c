/*
 * Shows wallpapers by running a file manager's wallpaper setter with a picture and a mode taken
 * from the desktop's table. create builds the back end only when the setter is on PATH. show
 * checks the picture, swaps a colour alone for a stretched one-colour picture, and passes the list
 * from arguments to runWallpaperCommand.
 */
#include "desktop/back_ends/file_manager_back_end.h"

#include <utility>

#include "desktop/back_ends/colour_picture.h"
#include "desktop/back_ends/picture_file.h"
#include "desktop/back_ends/wallpaper_command.h"

namespace quillora::desktop {

std::string_view WallpaperModes::of(WallpaperStyle style) const {
    switch (style) {
        case WallpaperStyle::Center:
            return center;
        case WallpaperStyle::Tile:
            return tile;
        case WallpaperStyle::Stretch:
            return stretch;
        case WallpaperStyle::Fit:
            return fit;
        case WallpaperStyle::Fill:
            return fill;
        case WallpaperStyle::Span:
            return span;
    }
    // Reached only for a value outside the enum's six styles.
    return fill;
}

std::unique_ptr<FileManagerBackEnd> FileManagerBackEnd::create(FileManagerDesktop desktop,
                                                               std::string colourFolder,
                                                               std::string& whyNot) {
    // A missing setter gives null with a reason rather than a back end whose every show would
    // fail.
    if (!programOnPath(desktop.program)) {
        whyNot = desktop.program + " is not installed";
        return nullptr;
    }
    return std::make_unique<FileManagerBackEnd>(std::move(desktop), std::move(colourFolder));
}

FileManagerBackEnd::FileManagerBackEnd(FileManagerDesktop desktop, std::string colourFolder)
    : desktop_(std::move(desktop)), colourFolder_(std::move(colourFolder)) {}

// "--option=value" in one argument: a value that starts with '-' is never
// read as an option of its own.
std::vector<std::string> FileManagerBackEnd::arguments(const std::string& picture,
                                                       std::string_view mode) const {
    // The desktop's leading arguments come first: for LXQt and a filled /p.jpg the list is
    // --profile=lxqt, --set-wallpaper=/p.jpg, --wallpaper-mode=zoom.
    std::vector<std::string> list = desktop_.leading;
    list.push_back("--set-wallpaper=" + picture);
    list.push_back("--wallpaper-mode=" + std::string(mode));
    return list;
}

ErrorCode FileManagerBackEnd::show(const Wallpaper& wallpaper) {
    // Both toolkits read their arguments as text: a name that is not UTF-8
    // would reach them as another file.
    if (const ErrorCode checked = checkPicture(wallpaper, PictureName::Text);
        checked != ErrorCode::kSuccess) {
        return checked;
    }
    // checkPicture passes an empty path without looking, so the colour alone is handled here;
    // colourPicture has already logged its own failure.
    if (wallpaper.imagePath.empty()) {
        std::string picture;
        if (colourPicture(wallpaper.background, colourFolder_, picture) != ErrorCode::kSuccess) {
            return ErrorCode::kFailure;
        }
        return runWallpaperCommand(desktop_.program, arguments(picture, desktop_.modes.stretch));
    }
    return runWallpaperCommand(desktop_.program,
                               arguments(wallpaper.imagePath, desktop_.modes.of(wallpaper.style)));
}

}  // namespace quillora::desktop
