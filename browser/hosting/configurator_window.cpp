/*
 * Sizes and centres the configurator window from the primary screen and monitor, then has the
 * runtime create one browser with the shared client at the start address for index 0.
 */
#include "browser/hosting/configurator_window.h"

#include "browser/hosting/player_windows.h"
#include "browser/hosting/url_builder.h"
#include "runtime/browser.h"
#include "runtime/threads.h"

namespace quillora {
namespace {

constexpr WindowPlacement kLargeSize{0, 0, 1280, 800};
constexpr WindowPlacement kSmallSize{0, 0, 990, 620};

}  // namespace

WindowPlacement configuratorPlacement(runtime::ScreenPoint primaryScreen,
                                      runtime::ScreenRect primaryMonitor) {
    // The "> 0" checks are implied by the "larger than" checks. For example, a 1920x1080 screen
    // gets 1280x800, while a 1280x1024 screen gets 990x620, because x must exceed 1280.
    const bool large = primaryScreen.x > 0 && primaryScreen.y > 0 &&
                       primaryScreen.x > kLargeSize.width && primaryScreen.y > kLargeSize.height;
    WindowPlacement placement = large ? kLargeSize : kSmallSize;
    // Integer centring: for a monitor at left 1920 and 2560 wide with a 1280-wide placement, x =
    // 1920 + 1280 - 640 = 2560.
    placement.x = primaryMonitor.left + primaryMonitor.width() / 2 - placement.width / 2;
    placement.y = primaryMonitor.top + primaryMonitor.height() / 2 - placement.height / 2;
    return placement;
}

bool openConfiguratorWindow(std::shared_ptr<BrowserClient> client) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    const WindowPlacement placement =
        configuratorPlacement(runtime::PrimaryScreenSize(), runtime::PrimaryMonitor().rect);
    runtime::WindowInfo info;
    info.x = placement.x;
    info.y = placement.y;
    info.width = placement.width;
    info.height = placement.height;
    // For a configurator run, buildStartUrl ignores the index and returns the configurator
    // address.
    const std::string url = buildStartUrl(0, client->options());
    return runtime::BrowserHost::CreateBrowser(info, std::move(client), url, {});
}

}  // namespace quillora
