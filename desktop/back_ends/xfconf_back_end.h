// XFCE's wallpaper through its settings daemon (xfconf) on the session bus:
// the desktop draws the backdrop of each monitor and workspace from the
// channel "xfce4-desktop", properties
// /backdrop/screen0/monitor<NAME>/workspace<N>/{last-image,image-style,
// color-style,rgba1}. We set every workspace of every monitor, and every
// backdrop the channel already has (monitors seen before, other names).
// Types as xfdesktop reads them: last-image a string, the styles int32,
// rgba1 four doubles (red, green, blue, alpha from 0 to 1) sent the way
// xfconf carries every array, as "av" with one "d" variant per element.
//
// Made and used on the service's main thread; owned by the service. The
// monitor list is asked at each show(), on that thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/back_ends/desktop_back_end.h"
#include "desktop/bus/bus_connection.h"
#include "desktop/model/monitor.h"

namespace quillora::desktop {

using MonitorList = std::function<std::vector<Monitor>()>;

class XfconfBackEnd final : public DesktopBackEnd {
  public:
    // The back end, or null with the reason in `whyNot` when there is no
    // session bus or no xfconf daemon on it (running or startable).
    static std::unique_ptr<XfconfBackEnd> create(MonitorList monitors, std::string& whyNot);

    // DesktopBackEnd methods:
    std::string_view name() const override { return "xfce"; }
    [[nodiscard]] ErrorCode show(const Wallpaper& wallpaper) override;

  private:
    XfconfBackEnd(BusConnection bus, MonitorList monitors);
    // The backdrop folders to write: "/backdrop/screen0/monitorX/workspaceN".
    std::vector<std::string> backdrops();
    [[nodiscard]] bool setBackdrop(const std::string& backdrop, const Wallpaper& wallpaper);

    BusConnection bus_;
    MonitorList monitors_;
};

}  // namespace quillora::desktop
