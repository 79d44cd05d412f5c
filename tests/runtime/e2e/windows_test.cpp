// Browser windows on a display with two monitors: the monitors as XRandR
// reports them, each window placed and sized exactly on its monitor, and no
// window in sight before its first load ended and the client showed it.
#include "platform/x11/x_error_trap.h"
#include "runtime/screen.h"
#include "tests/runtime/e2e/runtime_fixture.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <tuple>

namespace quillora::runtime::testing {
namespace {

using Rect = std::tuple<int, int, int, int>;  // x, y, width, height

// The mapped top-level windows that show at least a pixel of the screen.
std::vector<Rect> windowsInSight() {
    std::vector<Rect> rects;
    Display* display = UiDisplay();
    // Chromium's windows come and go while they are listed.
    platform::x11::XErrorTrap trap(display);
    XSync(display, False);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return rects;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        if (attributes.x + attributes.width <= 0 || attributes.y + attributes.height <= 0 ||
            attributes.x >= screenWidth || attributes.y >= screenHeight || attributes.width < 50) {
            continue;
        }
        rects.emplace_back(attributes.x, attributes.y, attributes.width, attributes.height);
    }
    if (children) XFree(children);
    std::sort(rects.begin(), rects.end());
    return rects;
}

class TwoMonitorTest : public RuntimeFixture {
  protected:
    TwoMonitorTest() : RuntimeFixture(quillora::testing::XServer::Layout::TwoMonitors) {}
};

TEST_F(TwoMonitorTest, WindowsCoverTheirMonitorsOnlyOnceShown) {
    const auto monitors = Monitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(std::make_tuple(monitors[0].rect.left, monitors[0].rect.top, monitors[0].rect.width(),
                              monitors[0].primary),
              std::make_tuple(0, 0, 1024, true));
    EXPECT_EQ(std::make_tuple(monitors[1].rect.left, monitors[1].rect.top, monitors[1].rect.width(),
                              monitors[1].primary),
              std::make_tuple(1024, 0, 1024, false));
    EXPECT_EQ(PrimaryScreenSize().x, 1024);
    EXPECT_EQ(MonitorFromPoint(1500, 10)->rect.left, 1024);
    EXPECT_EQ(MonitorFromPoint(5000, 5000)->rect.left, 1024);  // the nearest

    client_->showOnLoadEnd = false;
    const std::string url = writePage("index.html", "<body style='background:#123'>player</body>");
    for (const auto& monitor : monitors) {
        WindowInfo info;
        info.x = monitor.rect.left, info.y = monitor.rect.top;
        info.width = monitor.rect.width(), info.height = monitor.rect.height();
        info.borderless = true;
        info.fullscreen =
            true;  // Chromium takes a pixel off a window exactly the size of its monitor
        ASSERT_TRUE(BrowserHost::CreateBrowser(info, client_, url, {}));
    }
    ASSERT_TRUE(runUntil([this] {
        return std::count(client_->events.begin(), client_->events.end(), "loadend main") == 2;
    }));
    EXPECT_EQ(windowsInSight(), std::vector<Rect>{});

    for (const auto& browser : client_->created) browser->GetHost()->ShowWindow();
    const std::vector<Rect> expected{{0, 0, 1024, 768}, {1024, 0, 1024, 768}};
    EXPECT_TRUE(runUntil([&] { return windowsInSight() == expected; }));
    EXPECT_EQ(windowsInSight(), expected);
}

}  // namespace
}  // namespace quillora::runtime::testing
