// KDE Plasma's wallpaper through the shell's scripting interface
// (org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell.evaluateScript):
// one script sets every desktop's wallpaper plugin and its configuration.
//
// The picture's name travels inside the script, so every value we put
// there is one JSON literal (a valid script expression) that no name,
// however odd, can end early.
//
// Made and used on the service's main thread; owned by the service.
#pragma once

#include <memory>
#include <string>

#include "desktop/back_ends/desktop_back_end.h"
#include "desktop/bus/bus_connection.h"

namespace quillora::desktop {

class PlasmaBackEnd final : public DesktopBackEnd {
  public:
    // The back end, or null with the reason in `whyNot` when there is no
    // session bus or no Plasma shell on it.
    static std::unique_ptr<PlasmaBackEnd> create(std::string& whyNot);

    // DesktopBackEnd methods:
    std::string_view name() const override { return "kde"; }
    [[nodiscard]] ErrorCode show(const Wallpaper& wallpaper) override;

  private:
    explicit PlasmaBackEnd(BusConnection bus);

    BusConnection bus_;
};

}  // namespace quillora::desktop
