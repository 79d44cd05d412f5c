// The tray icon without a StatusNotifierItem watcher, on a private X server
// whose "panel" is the test: it owns the screen's system-tray selection,
// takes the dock request, maps the icon's window as a tray would and clicks
// it with xdotool.
#include "platform/notify/xembed_tray_icon.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/notify/notify_icon.h"
#include "platform/notify/tray_claim.h"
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
// It announces itself on the root window as a tray manager does, for
// clients that started before it.
class FakeTray {
  public:
    FakeTray() : display_(XOpenDisplay(nullptr), XCloseDisplay) {
        if (!display_) return;
        Display* d = display_.get();
        const Window root = XDefaultRootWindow(d);
        const Atom selection = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
        owner_ = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d, selection, owner_, CurrentTime);
        XEvent manager{};
        manager.xclient.type = ClientMessage;
        manager.xclient.window = root;
        manager.xclient.message_type = XInternAtom(d, "MANAGER", False);
        manager.xclient.format = 32;
        manager.xclient.data.l[0] = CurrentTime;
        manager.xclient.data.l[1] = static_cast<long>(selection);
        manager.xclient.data.l[2] = static_cast<long>(owner_);
        XSendEvent(d, root, False, StructureNotifyMask, &manager);
        XSync(d, False);
    }
    bool owns() const {
        return display_ && XGetSelectionOwner(
                               display_.get(),
                               XInternAtom(display_.get(), "_NET_SYSTEM_TRAY_S0", False)) == owner_;
    }
    Display* display() const { return display_.get(); }

    // The window of the first dock request, or 0 when none came in time.
    Window dockRequest(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        Display* d = display_.get();
        const Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
        Window docked = 0;
        (void)eventually(
            [&] {
                while (XPending(d) > 0) {
                    XEvent event;
                    XNextEvent(d, &event);
                    if (event.type == ClientMessage && event.xclient.message_type == opcode &&
                        event.xclient.data.l[1] == 0) {
                        docked = static_cast<Window>(event.xclient.data.l[2]);
                    }
                }
                return docked != 0;
            },
            timeout);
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

// trayer, a real tray built on a socket widget, at the top of the screen.
std::unique_ptr<testing::BackgroundProcess> startTrayer(const testing::TempFolder& temp) {
    return std::make_unique<testing::BackgroundProcess>(
        "/usr/bin/trayer",
        std::vector<std::string>{"--edge", "top", "--widthtype", "pixel", "--width", "100"},
        std::map<std::string, std::optional<std::string>>{}, temp.path() + "/trayer.err");
}

// A shell line that finds the window named `title` as $w.
std::string findWindow(const std::string& title) {
    return "w=$(xdotool search --name '" + title + "' | head -n 1); ";
}

// The window named `title` exists and a tray's socket is its parent, no
// longer the root.
bool docked(testing::XServer& server, const std::string& title) {
    return server.run(findWindow(title) + "[ -n \"$w\" ] && ! (xwininfo -id \"$w\" -tree | " +
                      "grep -q 'Parent window id: .*(the root window)')") == 0;
}

NotifyIconData iconData(WindowHandle window, const std::u16string& tip) {
    NotifyIconData data;
    data.hWnd = window;
    data.uID = kIconId;
    data.uFlags = kNifTip;
    std::copy(tip.begin(), tip.end(), data.szTip);
    return data;
}

// trayer sizes the slot from the icon's size hints; without them it gives
// the icon a single pixel. It docks the icon whether it was there first or
// came after it.
TEST(XembedTrayIconTest, ARealTrayGivesTheIconASlotOfItsSize) {
    for (const bool trayFirst : {true, false}) {
        SCOPED_TRACE(trayFirst ? "the tray first" : "the tray after the icon");
        testing::TempFolder temp;  // the windows' runtime folder, the case's own
        testing::ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path());
        testing::XServer server;
        ASSERT_TRUE(server.running());
        std::unique_ptr<testing::BackgroundProcess> trayer;
        if (trayFirst) {
            trayer = startTrayer(temp);
            ASSERT_TRUE(eventually(
                [&] { return server.run("xdotool search --classname trayer >/dev/null") == 0; }));
        }
        testing::WindowThread window("Xembed Test Window", &record);
        const NotifyIconData data = iconData(window.window(), u"Tray Slot Test");
        ASSERT_TRUE(shellNotifyIcon(kNimAdd, data));
        if (!trayFirst) trayer = startTrayer(temp);
        ASSERT_TRUE(eventually([&] { return docked(server, "Tray Slot Test"); }));
        const std::string window22 = findWindow("Tray Slot Test") + "xwininfo -id \"$w\"";
        EXPECT_EQ(server.run(window22 + " | grep -q 'Width: 22$'"), 0)
            << server.run(window22 + " >&2");
        ASSERT_TRUE(shellNotifyIcon(kNimDelete, data));
    }
}

// A tray that ends (a panel restarting) gives the icon up; the next tray to
// come docks it again.
TEST(XembedTrayIconTest, ATrayThatRestartsDocksTheIconAgain) {
    testing::TempFolder temp;  // the windows' runtime folder, the case's own
    testing::ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path());
    testing::XServer server;
    ASSERT_TRUE(server.running());
    testing::WindowThread window("Xembed Test Window", &record);
    const NotifyIconData data = iconData(window.window(), u"Tray Restart Test");
    ASSERT_TRUE(shellNotifyIcon(kNimAdd, data));
    for (const char* tray : {"the first tray", "the tray started again"}) {
        SCOPED_TRACE(tray);
        auto trayer = startTrayer(temp);
        ASSERT_TRUE(eventually([&] { return docked(server, "Tray Restart Test"); }));
        EXPECT_EQ(notify::TrayClaim::instance().holder(), notify::TrayClaim::Holder::kXembed);
        trayer.reset();
        ASSERT_TRUE(eventually([] {
            return notify::TrayClaim::instance().holder() == notify::TrayClaim::Holder::kNone;
        }));
        EXPECT_FALSE(docked(server, "Tray Restart Test"));
    }
    ASSERT_TRUE(shellNotifyIcon(kNimDelete, data));
}

// A tray that starts after the icon (the order of a session's start is
// anyone's) gets it, unless a panel took it as a StatusNotifierItem in the
// meantime: a panel with both kinds of tray would show it twice.
TEST(XembedTrayIconTest, ATrayThatComesLaterGetsTheIconUnlessAPanelHasIt) {
    const struct {
        const char* name;
        bool panelHasIt;
    } cases[] = {{"no panel", false}, {"a panel has it", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder temp;  // the windows' runtime folder, the case's own
        testing::ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path());
        testing::XServer server;
        ASSERT_TRUE(server.running());
        testing::WindowThread window("Xembed Test Window", &record);
        NotifyIconData data;
        data.hWnd = window.window();
        data.uID = kIconId;
        ASSERT_TRUE(shellNotifyIcon(kNimAdd, data));
        EXPECT_TRUE(notify::XembedTrayIcon::instance().serves(window.window(), kIconId));
        // Waiting makes no window.
        EXPECT_EQ(server.run("xwininfo -root -children | grep -q ' 0 children[.]'"), 0);

        constexpr auto kPanel = notify::TrayClaim::Holder::kStatusNotifierItem;
        if (c.panelHasIt) {
            ASSERT_TRUE(notify::TrayClaim::instance().claim(kPanel));
        }
        FakeTray tray;
        ASSERT_TRUE(tray.owns());
        // The tray gives a panel 2 s to take the icon first.
        const Window icon = tray.dockRequest(std::chrono::seconds(c.panelHasIt ? 4 : 10));
        EXPECT_EQ(icon != 0, !c.panelHasIt);
        EXPECT_EQ(notify::TrayClaim::instance().holder(),
                  c.panelHasIt ? kPanel : notify::TrayClaim::Holder::kXembed);

        ASSERT_TRUE(shellNotifyIcon(kNimDelete, data));
        EXPECT_FALSE(notify::XembedTrayIcon::instance().serves(window.window(), kIconId));
        notify::TrayClaim::instance().release(kPanel);
        EXPECT_EQ(notify::TrayClaim::instance().holder(), notify::TrayClaim::Holder::kNone);
    }
}

}  // namespace
}  // namespace quillora::platform
