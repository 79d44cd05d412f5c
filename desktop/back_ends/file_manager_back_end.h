// The wallpaper of the desktops whose file manager draws the desktop
// window (LXQt's pcmanfm-qt, LXDE's pcmanfm): that window covers the root
// window and paints its own wallpaper, so only the file manager's own
// setter changes what shows. Its command line hands the request to the
// running desktop, which redraws at once and keeps it in its settings.
//
// The setters take a picture and a mode but no colour: the colour alone is
// shown as a picture of that colour (colour_picture.h), stretched. Around
// a centred or fitted picture the desktop keeps its own colour.
//
// Made and used on the service's main thread; owned by the service.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/back_ends/desktop_back_end.h"

namespace quillora::desktop {

// The setter's --wallpaper-mode for each of our styles; `stretch` also
// shows the colour's picture.
struct WallpaperModes {
    std::string_view center;
    std::string_view tile;
    std::string_view stretch;
    std::string_view fit;
    std::string_view fill;
    std::string_view span;

    std::string_view of(WallpaperStyle style) const;
};

// What tells one such desktop from another.
struct FileManagerDesktop {
    std::string_view name;             // the back end's name
    std::string program;               // the setter, looked up on PATH
    std::vector<std::string> leading;  // arguments before the request
    WallpaperModes modes;
};

class FileManagerBackEnd final : public DesktopBackEnd {
  public:
    // `colourFolder` keeps the pictures of the colours shown alone. Null
    // with the reason in `whyNot` when the setter is not on PATH.
    static std::unique_ptr<FileManagerBackEnd> create(FileManagerDesktop desktop,
                                                      std::string colourFolder,
                                                      std::string& whyNot);
    FileManagerBackEnd(FileManagerDesktop desktop, std::string colourFolder);

    // DesktopBackEnd methods:
    std::string_view name() const override { return desktop_.name; }
    [[nodiscard]] ErrorCode show(const Wallpaper& wallpaper) override;

    // The setter's arguments that show `picture` in `mode`.
    std::vector<std::string> arguments(const std::string& picture, std::string_view mode) const;

  private:
    const FileManagerDesktop desktop_;
    const std::string colourFolder_;
};

}  // namespace quillora::desktop
