// The back end "none" (QUILLORA_DESKTOP=none): changes nothing on the
// desktop and logs what it was asked to show. For sessions where another
// program owns the wallpaper, and for tests of the service itself.
//
// Called by the service on its thread, as every back end.
#pragma once

#include "desktop/back_ends/desktop_back_end.h"

namespace quillora::desktop {

class LoggingBackEnd final : public DesktopBackEnd {
  public:
    // DesktopBackEnd methods:
    std::string_view name() const override { return "none"; }
    [[nodiscard]] ErrorCode show(const Wallpaper& wallpaper) override;
};

}  // namespace quillora::desktop
