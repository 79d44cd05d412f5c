/*
 * Tests that listMonitors reports each XRandR output by name with its position, size and primary
 * flag, and that rootSize follows the root window as outputs change. Each test starts its own X
 * server and opens one Xlib connection through connect, whose unique_ptr closes the display with
 * XCloseDisplay when the test ends. The second test runs an Xvfb with RANDR turned off to check
 * that such a server still yields one monitor.
 */
#include "platform/x11/monitors.h"
#include "platform/x11/root_window.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines None.
#include <X11/Xlib.h>

#include <memory>
#include <vector>

#include "tests/support/custom_xvfb.h"
#include "tests/support/x_server.h"

namespace quillora::platform::x11 {

// Lets gtest print a Monitor in failure messages, e.g. "DUMMY1 1024,0 1024x768"; it sits in
// Monitor's namespace so gtest finds it by argument-dependent lookup.
void PrintTo(const Monitor& monitor, std::ostream* out) {
    *out << monitor.name << " " << monitor.x << "," << monitor.y << " " << monitor.width << "x"
         << monitor.height << (monitor.primary ? " primary" : "");
}

namespace {

using Connection = std::unique_ptr<Display, int (*)(Display*)>;

Connection connect() { return Connection(XOpenDisplay(nullptr), XCloseDisplay); }

TEST(MonitorsTest, ListsXRandRMonitorsByOutputName) {
    quillora::testing::XServer server(quillora::testing::XServer::Layout::TwoMonitors);
    ASSERT_TRUE(server.running());
    const Connection display = connect();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(listMonitors(display.get()),
              (std::vector<Monitor>{{"DUMMY0", 0, 0, 1024, 768, true},
                                    {"DUMMY1", 1024, 0, 1024, 768, false}}));
    // The two 1024x768 monitors sit side by side, so the root is 1024 + 1024 = 2048 wide and 768
    // high.
    const RootSize root = rootSize(display.get());
    EXPECT_EQ(root.width, 2048);
    EXPECT_EQ(root.height, 768);

    // A monitor switched off is gone at the next call; the root follows.
    ASSERT_EQ(server.run("xrandr --output DUMMY1 --off --fb 1024x768"), 0);
    EXPECT_EQ(listMonitors(display.get()),
              (std::vector<Monitor>{{"DUMMY0", 0, 0, 1024, 768, true}}));
    EXPECT_EQ(rootSize(display.get()).width, 1024);
}

TEST(MonitorsTest, AServerWithoutXRandRIsOneMonitor) {
    // With the extension off, listMonitors is expected to give one entry named "screen" covering
    // the whole 800x600 screen.
    quillora::testing::CustomXvfb server({"-extension", "RANDR", "-screen", "0", "800x600x24"});
    ASSERT_TRUE(server.running());
    const Connection display = connect();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(listMonitors(display.get()),
              (std::vector<Monitor>{{"screen", 0, 0, 800, 600, true}}));
}

}  // namespace
}  // namespace quillora::platform::x11
