/*
 * Tests the root-window queries: whether a window manager runs, which hints it lists in
 * _NET_SUPPORTED, and the size of drawables. The fixture opens two connections to a fresh X
 * server: manager_ writes properties as a window manager would, and display_ only asks, so each
 * query sees another client's changes as a separate program would. Every write ends with XSync, so
 * the server has applied it before display_ reads.
 */
#include "platform/x11/root_window.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <vector>

#include "tests/support/x_server.h"

namespace quillora::platform::x11 {
namespace {

using Connection = std::unique_ptr<Display, int (*)(Display*)>;

// What a window manager announces on the root window, written by a
// connection of the test's that plays it.
class RootWindowTest : public ::testing::Test {
  protected:
    // An ASSERT here stops the test before its body when the server or either connection failed to
    // start.
    void SetUp() override {
        ASSERT_TRUE(server_.running());
        ASSERT_NE(manager_, nullptr);
        ASSERT_NE(display_, nullptr);
    }

    Window makeWindow() {
        const Window window = XCreateSimpleWindow(manager_.get(), DefaultRootWindow(manager_.get()),
                                                  0, 0, 1, 1, 0, 0, 0);
        XSync(manager_.get(), False);
        return window;
    }

    // Xlib takes format-32 property data as an array of long, even where long is 64 bits, so the
    // Window is copied into a long first.
    void setWindowProperty(Window on, const char* name, Window value) {
        const long item = static_cast<long>(value);
        XChangeProperty(manager_.get(), on, XInternAtom(manager_.get(), name, False), XA_WINDOW, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&item), 1);
        XSync(manager_.get(), False);
    }

    void announce(Window check) {
        setWindowProperty(DefaultRootWindow(manager_.get()), "_NET_SUPPORTING_WM_CHECK", check);
    }

    quillora::testing::XServer server_;
    Connection manager_{XOpenDisplay(nullptr), XCloseDisplay};
    Connection display_{XOpenDisplay(nullptr), XCloseDisplay};
};

TEST_F(RootWindowTest, AWindowManagerRunsWhileItsCheckWindowNamesItself) {
    EXPECT_FALSE(windowManagerRuns(display_.get()));

    const Window check = makeWindow();
    announce(check);
    // A root property alone is not enough; the check window must also name itself.
    EXPECT_FALSE(windowManagerRuns(display_.get())) << "the check window does not name itself";

    setWindowProperty(check, "_NET_SUPPORTING_WM_CHECK", check);
    EXPECT_TRUE(windowManagerRuns(display_.get()));

    // The one that ended leaves a stale property naming a window that is gone.
    XDestroyWindow(manager_.get(), check);
    XSync(manager_.get(), False);
    EXPECT_FALSE(windowManagerRuns(display_.get()));
}

TEST_F(RootWindowTest, SupportedHintsAreTheOnesTheRootWindowLists) {
    EXPECT_FALSE(supports(display_.get(), "_NET_WM_STATE_FULLSCREEN"));
    Display* manager = manager_.get();
    const std::vector<long> listed{
        static_cast<long>(XInternAtom(manager, "_NET_WM_STATE", False)),
        static_cast<long>(XInternAtom(manager, "_NET_WM_STATE_FULLSCREEN", False))};
    XChangeProperty(manager, DefaultRootWindow(manager),
                    XInternAtom(manager, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(listed.data()),
                    static_cast<int>(listed.size()));
    XSync(manager, False);
    EXPECT_TRUE(supports(display_.get(), "_NET_WM_STATE_FULLSCREEN"));
    // Only atoms in the list count; _NET_WM_FULLSCREEN_MONITORS was never written there.
    EXPECT_FALSE(supports(display_.get(), "_NET_WM_FULLSCREEN_MONITORS"));
}

TEST_F(RootWindowTest, DrawablesThatAreGoneHaveNoSize) {
    const Window window = makeWindow();
    const auto size = drawableSize(display_.get(), window);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 1);
    XDestroyWindow(manager_.get(), window);
    XSync(manager_.get(), False);
    // The window was destroyed on manager_ and synced, so display_'s query finds nothing and
    // returns no value instead of a stale size.
    EXPECT_FALSE(drawableSize(display_.get(), window).has_value());
    // No root pixmap property was ever set on this server, so the lookup gives 0.
    EXPECT_EQ(rootPixmapProperty(display_.get(), "_XROOTPMAP_ID"), 0u);
}

}  // namespace
}  // namespace quillora::platform::x11
