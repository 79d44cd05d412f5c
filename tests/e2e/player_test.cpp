// The player for real on two monitors: one window per monitor with its own
// browser index, and the input that ends it, also while another client holds
// the keyboard and the pointer, and under a window manager; the process then
// exits 0 and leaves no Chromium behind.
#include <filesystem>

#include "tests/e2e/program_fixture.h"
#include "tests/support/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/x11/window_lookup.h"
#include "platform/x11/window_property.h"
#include "platform/x11/x_error_trap.h"

namespace quillora::testing {
namespace {

// Another X client holding the keyboard and the pointer, as an open menu, a
// screen locker or a window manager does at times; released when it goes.
class InputGrab {
  public:
    explicit InputGrab(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (display_ == nullptr) return;
        const Window root = DefaultRootWindow(display_);
        held_ = XGrabKeyboard(display_, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
                    GrabSuccess &&
                XGrabPointer(display_, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                             None, None, CurrentTime) == GrabSuccess;
        XSync(display_, False);
    }
    ~InputGrab() { release(); }
    void release() {
        if (display_ != nullptr) XCloseDisplay(display_);
        display_ = nullptr;
    }
    // True when some other client holds both the keyboard and the pointer:
    // a grab of either fails.
    static bool heldElsewhere(const std::string& display) {
        Display* connection = XOpenDisplay(display.c_str());
        if (connection == nullptr) return false;
        const Window root = DefaultRootWindow(connection);
        const bool keyboard = XGrabKeyboard(connection, root, False, GrabModeAsync, GrabModeAsync,
                                            CurrentTime) == AlreadyGrabbed;
        const bool pointer = XGrabPointer(connection, root, False, ButtonPressMask, GrabModeAsync,
                                          GrabModeAsync, None, None, CurrentTime) == AlreadyGrabbed;
        XCloseDisplay(connection);  // lets go of whatever it took
        return keyboard && pointer;
    }
    InputGrab(const InputGrab&) = delete;
    InputGrab& operator=(const InputGrab&) = delete;
    bool held() const { return held_; }

  private:
    Display* display_;
    bool held_ = false;
};

const std::vector<WindowRect> kMonitors{{0, 0, 1024, 768}, {1024, 0, 1024, 768}};

// A panel across the top of both monitors, as a desktop has: a dock window
// (_NET_WM_WINDOW_TYPE_DOCK) that reserves its height (_NET_WM_STRUT_PARTIAL),
// so a window manager places other windows below it and keeps it above them.
// It goes with its connection.
class TopDock {
  public:
    static constexpr int kHeight = 40;

    TopDock(const std::string& display, int width) : display_(XOpenDisplay(display.c_str())) {
        if (display_ == nullptr) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0,
                                      static_cast<unsigned>(width), kHeight, 0, 0, 0);
        const Atom dockType = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False),
                        XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&dockType), 1);
        // left, right, top, bottom, then each edge's start and end: the top
        // edge's from 0 to the screen's last column.
        const long strut[12] = {0, 0, kHeight, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_STRUT_PARTIAL", False),
                        XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(strut), 12);
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~TopDock() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    TopDock(const TopDock&) = delete;
    TopDock& operator=(const TopDock&) = delete;

    unsigned long window() const { return window_; }

  private:
    Display* display_;
    Window window_ = None;
};

// A window manager that says it runs (_NET_SUPPORTING_WM_CHECK) and does
// nothing at all: no window it is asked about ever gets full screen. Gone
// with its connection.
class DeafWindowManager {
  public:
    explicit DeafWindowManager(const std::string& display)
        : display_(XOpenDisplay(display.c_str())) {
        if (display_ == nullptr) return;
        const Window root = DefaultRootWindow(display_);
        const Window check = XCreateSimpleWindow(display_, root, -10, -10, 1, 1, 0, 0, 0);
        const Atom name = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        for (Window holder : {check, root}) {
            XChangeProperty(display_, holder, name, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&check), 1);
        }
        XSync(display_, False);
    }
    ~DeafWindowManager() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    DeafWindowManager(const DeafWindowManager&) = delete;
    DeafWindowManager& operator=(const DeafWindowManager&) = delete;

  private:
    Display* display_;
};

// The window that holds `window` among the root's children: its frame under
// a window manager, or itself.
Window topLevelOf(Display* display, Window window) {
    for (;;) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return None;
        if (children != nullptr) XFree(children);
        if (parent == root || parent == None) return window;
        window = parent;
    }
}

// Where the clients the window manager lists (_NET_CLIENT_LIST) show with
// nothing of a frame around them, standing above `dock` in the stacking
// order; sorted.
std::vector<WindowRect> bareClientsAbove(unsigned long dock) {
    std::vector<WindowRect> rects;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return rects;
    {
        platform::x11::XErrorTrap trap(display);
        const Window root = DefaultRootWindow(display);
        const auto stacking = platform::x11::rootChildren(display);
        const auto place = [&](Window top) {
            return std::find(stacking.begin(), stacking.end(), top) - stacking.begin();
        };
        const auto dockPlace = place(topLevelOf(display, dock));
        for (const unsigned long window :
             platform::x11::property32Items(display, root, "_NET_CLIENT_LIST", XA_WINDOW, 1024)) {
            const Window top = topLevelOf(display, window);
            XWindowAttributes client{}, frame{};
            if (top == None || !XGetWindowAttributes(display, window, &client) ||
                !XGetWindowAttributes(display, top, &frame) || client.map_state != IsViewable ||
                place(top) <= dockPlace) {
                continue;
            }
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
            if (frame.x != x || frame.y != y || frame.width != client.width ||
                frame.height != client.height) {
                continue;
            }
            rects.emplace_back(x, y, client.width, client.height);
        }
    }
    XCloseDisplay(display);
    std::sort(rects.begin(), rects.end());
    return rects;
}

class PlayerTest : public ProgramFixture {
  protected:
    explicit PlayerTest(XServer::Layout layout = XServer::Layout::TwoMonitors)
        : ProgramFixture(layout) {}

    void SetUp() override {
        ProgramFixture::SetUp();
        std::filesystem::create_directories(webAppFolder());
        // Each window reports its index, and each mouse movement that
        // reaches it.
        writeFile(webAppFolder() + "/index.html",
                  reportScript(content_.origin()) + R"(<body style="background:#124"><script>
var id = location.hash.split('browserId=')[1];
report('window' + id, location.hash);
addEventListener('mousemove', function (e) { report('move-' + e.screenX + '-' + e.screenY, id); });
</script></body>)");
    }

    // Starts the player and waits until both windows show their page, the
    // pointer resting in the middle of the first monitor.
    std::unique_ptr<BackgroundProcess> startPlayer() {
        EXPECT_EQ(x_.run("xdotool mousemove 500 400"), 0);
        auto player = start({"/s"});
        EXPECT_TRUE(waitForReport("window0") && waitForReport("window1"))
            << readFile(home_ / "stderr.txt");
        EXPECT_TRUE(eventually([&] { return windowsInSight() == kMonitors; }));
        return player;
    }

    // Ends with code 0 and takes its Chromium with it.
    void expectEndsCleanly(BackgroundProcess& player, const std::vector<int>& chromium) {
        EXPECT_EQ(player.waitForExit(std::chrono::seconds(60)), 0);
        EXPECT_TRUE(eventually([&] {
            return std::none_of(chromium.begin(), chromium.end(),
                                [](int pid) { return processRuns(pid); });
        }));
    }
};

TEST_F(PlayerTest, OneWindowPerMonitorAndSmallMovesKeepIt) {
    auto player = startPlayer();
    EXPECT_EQ(waitForReport("window0"), "\"#/?browserId=0\"");
    EXPECT_EQ(waitForReport("window1"), "\"#/?browserId=1\"");
    EXPECT_EQ(windowsInSight(), kMonitors);
    const auto chromium = descendantsOf(player->pid());
    ASSERT_FALSE(chromium.empty());

    // 4 pixels right and down: the page sees the move, the player stays.
    ASSERT_EQ(x_.run("xdotool mousemove 504 404"), 0);
    ASSERT_EQ(waitForReport("move-504-404"), "\"0\"");
    EXPECT_FALSE(player->waitForExit(std::chrono::milliseconds(0)).has_value());

    // One pixel more to the right makes 5 from where it started.
    ASSERT_EQ(x_.run("xdotool mousemove 505 404"), 0);
    expectEndsCleanly(*player, chromium);
    EXPECT_NE(appLog("Screensaver").find("Application is starting up: Screensaver"),
              std::string::npos);
}

TEST_F(PlayerTest, AKeyOrAClickEndsIt) {
    for (const char* input : {"key shift", "click 1", "click 3"}) {
        SCOPED_TRACE(input);
        content_.forgetTargets();  // each run reports afresh
        auto player = startPlayer();
        const auto chromium = descendantsOf(player->pid());
        ASSERT_EQ(x_.run(std::string("xdotool ") + input), 0);
        expectEndsCleanly(*player, chromium);
        std::filesystem::remove_all(dataFolder() + "/Logs");
    }
}

// The grabs the player asks for fail while another client holds them; the
// input still ends it.
TEST_F(PlayerTest, InputEndsItWhileAnotherClientHoldsTheKeyboardAndPointer) {
    // A move by the device, and one by a program (a warp, which no raw input
    // reports).
    for (const char* input : {"key a", "click 1", "mousemove_relative 5 0", "mousemove 500 395"}) {
        SCOPED_TRACE(input);
        content_.forgetTargets();
        InputGrab grab(x_.display());
        ASSERT_TRUE(grab.held());
        auto player = startPlayer();
        const auto chromium = descendantsOf(player->pid());
        ASSERT_EQ(x_.run(std::string("xdotool ") + input), 0);
        expectEndsCleanly(*player, chromium);
        std::filesystem::remove_all(dataFolder() + "/Logs");
    }
}

// Once the other client lets go, the player takes the keyboard and the
// pointer after all, so the pages get no input the player has not seen.
TEST_F(PlayerTest, TakesTheGrabsOnceTheOtherClientLetsGo) {
    InputGrab grab(x_.display());
    ASSERT_TRUE(grab.held());
    auto player = startPlayer();
    grab.release();
    EXPECT_TRUE(eventually([&] { return InputGrab::heldElsewhere(x_.display()); }));
    const auto chromium = descendantsOf(player->pid());
    ASSERT_EQ(x_.run("xdotool key a"), 0);
    expectEndsCleanly(*player, chromium);
}

// A window manager frames and places windows: each player window is still
// full screen on its own monitor, without frame or title, and the task bar
// lists the two player windows and nothing else.
TEST_F(PlayerTest, UnderAWindowManagerEachWindowCoversItsMonitor) {
    WindowManager manager(x_);
    ASSERT_TRUE(manager.running());
    auto player = startPlayer();  // the windows in sight are the monitors
    EXPECT_EQ(clientsInSight(), kMonitors);
    EXPECT_EQ(windowsInSight(), kMonitors);
    const auto chromium = descendantsOf(player->pid());
    ASSERT_EQ(x_.run("xdotool key a"), 0);
    expectEndsCleanly(*player, chromium);
}

// A Wayland session whose compositor cannot be reached (a socket name that
// does not exist in the session's runtime folder) on Xvfb: the player comes
// up on the X display all the same, as it does through Xwayland, because
// Chromium is told to use X11 instead of picking the Wayland back end.
class WaylandSessionPlayerTest : public PlayerTest {
  protected:
    WaylandSessionPlayerTest() : PlayerTest(XServer::Layout::OneMonitor) {}
};

class OneMonitorPlayerTest : public PlayerTest {
  protected:
    OneMonitorPlayerTest() : PlayerTest(XServer::Layout::OneMonitor) {}
};

// xfwm4 places a new window below the panel, with its title bar, so the
// player's window is nowhere near where Chromium asked for it: it still
// covers the whole monitor, with no frame to see, and stands above the panel.

TEST_F(OneMonitorPlayerTest, UnderXfwm4TheWindowCoversItsMonitorAboveAPanel) {
    WindowManager manager(x_, WindowManager::Kind::Xfwm4);
    ASSERT_TRUE(manager.running());
    TopDock dock(x_.display(), 1280);
    // The window manager took the panel's strut: windows go below it.
    ASSERT_TRUE(
        eventually([&] { return x_.run("xprop -root _NET_WORKAREA | grep -q '= 0, 40, '") == 0; }));
    ASSERT_EQ(x_.run("xdotool mousemove 500 400"), 0);
    auto player = start({"/s"});
    ASSERT_TRUE(waitForReport("window0")) << readFile(home_ / "stderr.txt");
    const std::vector<WindowRect> monitor{{0, 0, 1280, 800}};
    EXPECT_TRUE(eventually([&] { return bareClientsAbove(dock.window()) == monitor; }))
        << ::testing::PrintToString(bareClientsAbove(dock.window()));
    const auto chromium = descendantsOf(player->pid());
    ASSERT_EQ(x_.run("xdotool key a"), 0);
    expectEndsCleanly(*player, chromium);
    EXPECT_EQ(appLog("Screensaver").find("does not cover"), std::string::npos);
}

// A window manager that never makes the window full screen: the player
// says so in its log, naming the bounds the window was meant to cover.
TEST_F(OneMonitorPlayerTest, AWindowLeftShortOfItsMonitorIsNamedInTheLog) {
    DeafWindowManager manager(x_.display());
    ASSERT_EQ(x_.run("xdotool mousemove 500 400"), 0);
    auto player = start({"/s"});
    ASSERT_TRUE(waitForReport("window0")) << readFile(home_ / "stderr.txt");
    EXPECT_TRUE(waitForLogLine("does not cover 1280x800+0+0", "Screensaver"))
        << appLog("Screensaver");
    const auto chromium = descendantsOf(player->pid());
    ASSERT_EQ(x_.run("xdotool key a"), 0);
    expectEndsCleanly(*player, chromium);
}

TEST_F(WaylandSessionPlayerTest, ComesUpOnTheXDisplayAndInputEndsIt) {
    ASSERT_EQ(x_.run("xdotool mousemove 500 400"), 0);
    auto player = start(
        {"/s"}, {{"WAYLAND_DISPLAY", "wayland-quillora-nowhere"}, {"XDG_SESSION_TYPE", "wayland"}});
    ASSERT_EQ(waitForReport("window0"), "\"#/?browserId=0\"") << readFile(home_ / "stderr.txt");
    EXPECT_TRUE(eventually([&] {
        return windowsInSight() == std::vector<WindowRect>{{0, 0, 1280, 800}};
    }));
    const auto chromium = descendantsOf(player->pid());
    ASSERT_FALSE(chromium.empty());
    ASSERT_EQ(x_.run("xdotool key shift"), 0);
    expectEndsCleanly(*player, chromium);
    EXPECT_EQ(readFile(home_ / "stderr.txt").find("cannot start"), std::string::npos);
}

}  // namespace
}  // namespace quillora::testing
