// The tray icon without a StatusNotifierItem watcher, on a private X server
// whose "panel" is the test: it owns the screen's system-tray selection,
// takes the dock request, maps the icon's window as a tray would and clicks
// it with xdotool.
#include "platform/notify/xembed_tray_icon.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/notify_icon.h"
#include "tests/platform/notify/received_messages.h"
#include "tests/support/background_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_thread.h"
#include "tests/support/x_server.h"

// Last: Xlib's macros (None, Status) clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quillora::platform {
namespace {

using testing::eventually;
using testing::Message;
using testing::ReceivedMessages;

constexpr std::uint32_t kCallback = kWmUser + 1;
constexpr std::uint32_t kIconId = 1001;

std::intptr_t record(WindowHandle, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) {
    if (message == kCallback) ReceivedMessages::instance().add({message, wParam, lParam});
    return 0;
}

// The owner of the screen's tray selection, on the test's own connection.
class FakeTray {
  public:
    FakeTray() : display_(XOpenDisplay(nullptr), XCloseDisplay) {
        if (!display_) return;
        Display* d = display_.get();
        owner_ = XCreateSimpleWindow(d, XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d, XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False), owner_, CurrentTime);
        XSync(d, False);
    }
    bool owns() const {
        return display_ && XGetSelectionOwner(
                               display_.get(),
                               XInternAtom(display_.get(), "_NET_SYSTEM_TRAY_S0", False)) == owner_;
    }
    Display* display() const { return display_.get(); }

    // The window of the first dock request, or 0 when none came.
    Window dockRequest() {
        Display* d = display_.get();
        const Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
        Window docked = 0;
        (void)eventually([&] {
            while (XPending(d) > 0) {
                XEvent event;
                XNextEvent(d, &event);
                if (event.type == ClientMessage && event.xclient.message_type == opcode &&
                    event.xclient.data.l[1] == 0) {
                    docked = static_cast<Window>(event.xclient.data.l[2]);
                }
            }
            return docked != 0;
        });
        return docked;
    }

  private:
    std::unique_ptr<Display, int (*)(Display*)> display_;
    Window owner_ = 0;
};

// Which pixels of the window are not the plain background it blends into.
int drawnPixels(Display* display, Window window) {
    XImage* image = XGetImage(display, window, 0, 0, 22, 22, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    int drawn = 0;
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 22; ++x) drawn += (XGetPixel(image, x, y) & 0xffffff) != 0xd8d8d8;
    }
    XDestroyImage(image);
    return drawn;
}

TEST(XembedTrayIconTest, TheIconDocksDrawsAndTurnsClicksIntoCallbacks) {
    testing::TempFolder temp;  // the windows' runtime folder, the case's own
    testing::ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path());
    testing::XServer server;
    ASSERT_TRUE(server.running());
    FakeTray tray;
    ASSERT_TRUE(tray.owns());
    testing::WindowThread window("Xembed Test Window", &record);
    NotifyIconData data;
    data.hWnd = window.window();
    data.uID = kIconId;
    data.uFlags = kNifMessage | kNifTip;
    data.uCallbackMessage = kCallback;
    ASSERT_TRUE(shellNotifyIcon(kNimAdd, data));
    ASSERT_TRUE(notify::XembedTrayIcon::instance().serves(window.window(), kIconId));

    const Window icon = tray.dockRequest();
    ASSERT_NE(icon, 0u);
    Display* d = tray.display();
    XMapWindow(d, icon);  // a tray reparents and maps the icon
    XSync(d, False);
    EXPECT_TRUE(eventually([&] { return drawnPixels(d, icon) > 50; }));

    ASSERT_EQ(server.run("xdotool mousemove --sync --window " + std::to_string(icon) + " 5 5"), 0);
    for (const int button : {2, 1, 3}) {
        SCOPED_TRACE(button);
        ASSERT_EQ(server.run("xdotool click " + std::to_string(button)), 0);
    }
    // The middle button means nothing: it came first, so by the time the two
    // others arrived it would have too.
    const std::vector<Message> expected = {{kCallback, kIconId, kWmLButtonUp},
                                           {kCallback, kIconId, kWmRButtonUp}};
    ASSERT_TRUE(eventually([&] { return ReceivedMessages::instance().all().size() >= 2; }));
    EXPECT_EQ(ReceivedMessages::instance().all(), expected);

    ASSERT_TRUE(shellNotifyIcon(kNimDelete, data));
    EXPECT_FALSE(notify::XembedTrayIcon::instance().serves(window.window(), kIconId));
    EXPECT_NE(server.run("xwininfo -id " + std::to_string(icon) + " >/dev/null 2>&1"), 0);
}

// A real tray built on a socket widget (trayer) sizes the slot from the
// icon's size hints; without them it gives the icon a single pixel.
TEST(XembedTrayIconTest, ARealTrayGivesTheIconASlotOfItsSize) {
    testing::TempFolder temp;  // the windows' runtime folder, the case's own
    testing::ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path());
    testing::XServer server;
    ASSERT_TRUE(server.running());
    testing::BackgroundProcess trayer("/usr/bin/trayer",
                                      {"--edge", "top", "--widthtype", "pixel", "--width", "100"},
                                      {}, temp.path() + "/trayer.err");
    testing::WindowThread window("Xembed Test Window", &record);
    NotifyIconData data;
    data.hWnd = window.window();
    data.uID = kIconId;
    data.uFlags = kNifTip;
    const std::u16string tip = u"Tray Slot Test";
    std::copy(tip.begin(), tip.end(), data.szTip);
    ASSERT_TRUE(eventually([&] {
        if (!shellNotifyIcon(kNimAdd, data)) return false;
        if (notify::XembedTrayIcon::instance().serves(window.window(), kIconId)) return true;
        (void)shellNotifyIcon(kNimDelete, data);  // the tray did not own its selection yet
        return false;
    }));
    const std::string icon = "$(xdotool search --name 'Tray Slot Test' | head -n 1)";
    // Docked: the tray's socket is its parent, no longer the root.
    ASSERT_TRUE(eventually([&] {
        return server.run("xwininfo -id " + icon +
                          " -tree | grep -q 'Parent window id: .*(the root window)'") == 1;
    }));
    EXPECT_EQ(server.run("xwininfo -id " + icon + " | grep -q 'Width: 22$'"), 0)
        << server.run("xwininfo -id " + icon + " >&2");
    ASSERT_TRUE(shellNotifyIcon(kNimDelete, data));
}

TEST(XembedTrayIconTest, WithoutATrayOwnerNothingDocks) {
    testing::TempFolder temp;  // the windows' runtime folder, the case's own
    testing::ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path());
    testing::XServer server;
    ASSERT_TRUE(server.running());
    testing::WindowThread window("Xembed Test Window", &record);
    NotifyIconData data;
    data.hWnd = window.window();
    data.uID = kIconId;
    ASSERT_TRUE(shellNotifyIcon(kNimAdd, data));
    EXPECT_FALSE(notify::XembedTrayIcon::instance().serves(window.window(), kIconId));
    EXPECT_EQ(server.run("xwininfo -root -children | grep -q ' 0 children[.]'"), 0);
}

}  // namespace
}  // namespace quillora::platform
