// The wallpaper on a plain X desktop: the picture decoded, placed on every
// XRandR monitor by its style over the background colour, and put on the
// root window as wallpaper setters do (see desktop/x11/root_pixmap.h). Also
// the fallback of every other back end, since any X desktop shows the root
// window where nothing else draws.
//
// Owned by the desktop service and called on its main thread, the thread
// that uses the X connection. The connection is the service's; it must
// outlive the back end.
#pragma once

#include <string_view>

#include "desktop/back_ends/desktop_back_end.h"
#include "platform/thread_checker.h"

typedef struct _XDisplay Display;

namespace quillora::desktop {

class X11BackEnd final : public DesktopBackEnd {
  public:
    explicit X11BackEnd(Display* display);

    // DesktopBackEnd methods:
    std::string_view name() const override { return "x11"; }
    // Asks the server for the monitors at each call, so a monitor added
    // since the last one gets its part. The picture is decoded and scaled
    // once per call.
    [[nodiscard]] ErrorCode show(const Wallpaper& wallpaper) override;

  private:
    Display* const display_;
    platform::ThreadChecker threadChecker_;
};

}  // namespace quillora::desktop
