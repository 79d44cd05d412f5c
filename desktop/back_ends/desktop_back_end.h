// A desktop's own way of showing a wallpaper: GNOME's settings, XFCE's
// xfconf, Plasma's shell, or the X root window itself. The desktop service
// owns one, chosen at start, and calls it on its main thread only; a back
// end keeps what it needs of the desktop's connection between calls.
#pragma once

#include <string_view>

#include "common/error_code.h"
#include "desktop/model/wallpaper.h"

namespace quillora::desktop {

class DesktopBackEnd {
  public:
    virtual ~DesktopBackEnd() = default;

    // The name the log and QUILLORA_DESKTOP use: "gnome", "xfce", "kde", "x11".
    virtual std::string_view name() const = 0;

    // Shows `wallpaper` on every monitor. kSuccess once the desktop took it;
    // kFileNotOpened when the picture cannot be read or decoded, which
    // leaves the desktop as it was; kFailure when the desktop refused it.
    [[nodiscard]] virtual ErrorCode show(const Wallpaper& wallpaper) = 0;
};

}  // namespace quillora::desktop
