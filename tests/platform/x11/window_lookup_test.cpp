/*
 * Tests lookups of other clients' windows: by owning process through _NET_WM_PID, by WM_CLASS
 * instance and then title or size, and the list of client windows. The fixture's owner_ connection
 * builds windows as another program and its window manager would, and lookup_ asks the questions,
 * so answers come only from what the server holds. make sets each property only when its Described
 * field is filled, and framed nests a client carrying WM_STATE inside a bare frame, as a
 * reparenting window manager does.
 */
#include "platform/x11/window_lookup.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/x_server.h"

namespace quillora::platform::x11 {
namespace {

using Connection = std::unique_ptr<Display, int (*)(Display*)>;
using Windows = std::vector<unsigned long>;

// What a window of another client says of itself.
struct Described {
    // Left empty, the window gets no _NET_WM_PID at all.
    std::optional<long> process;  // _NET_WM_PID
    std::string instance{};       // WM_CLASS instance name
    std::string title{};
    // X rejects windows of zero width or height, so the defaults keep unsized windows creatable.
    unsigned width = 10;
    unsigned height = 10;
};

// Another program's windows, made on a connection of their own, and the
// lookups asked on a second one, as the programs do.
class WindowLookupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.running());
        ASSERT_NE(owner_, nullptr);
        ASSERT_NE(lookup_, nullptr);
    }

    Window make(const Described& what, Window parent = None) {
        Display* display = owner_.get();
        if (parent == None) parent = DefaultRootWindow(display);
        const Window window =
            XCreateSimpleWindow(display, parent, 0, 0, what.width, what.height, 0, 0, 0);
        if (what.process) {
            XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False),
                            XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&*what.process), 1);
        }
        if (!what.instance.empty()) {
            // XClassHint takes non-const char*, so both names are copied into local strings that
            // live until XSetClassHint returns; the class name is always "Chromium".
            std::string instance = what.instance;
            std::string className = "Chromium";
            XClassHint hint{instance.data(), className.data()};
            XSetClassHint(display, window, &hint);
        }
        if (!what.title.empty()) XStoreName(display, window, what.title.c_str());
        XSync(display, False);
        return window;
    }

    // A window manager's frame around a client window that carries WM_STATE.
    Window framed(const Described& what) {
        Display* display = owner_.get();
        const Window frame = make({});
        const Window client = make(what, frame);
        const Atom wmState = XInternAtom(display, "WM_STATE", False);
        const long state[2] = {1, 0};  // NormalState, no icon
        XChangeProperty(display, client, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(state), 2);
        XSync(display, False);
        return client;
    }

    void destroy(Window window) {
        XDestroyWindow(owner_.get(), window);
        XSync(owner_.get(), False);
    }

    quillora::testing::XServer server_;
    Connection owner_{XOpenDisplay(nullptr), XCloseDisplay};
    Connection lookup_{XOpenDisplay(nullptr), XCloseDisplay};
};

TEST_F(WindowLookupTest, WindowsAreFoundByTheirOwnerProcessInsideFramesToo) {
    const Window first = make({.process = 100});
    const Window other = make({.process = 200});
    make({});  // names no process
    const Window inFrame = framed({.process = 100});
    const Window second = make({.process = 100});
    // A child of a frame without WM_STATE is the window manager's, not a client.
    const Window frame = make({});
    make({.process = 100}, frame);

    Display* display = lookup_.get();
    // Expected in the order the windows were made; the pid-100 window inside the bare frame is not
    // counted.
    EXPECT_EQ(windowsOfProcess(display, 100), (Windows{first, inFrame, second}));
    EXPECT_EQ(windowsOfProcess(display, 200), Windows{other});
    EXPECT_EQ(windowsOfProcess(display, 300), Windows{});
    EXPECT_EQ(windowProcess(display, other), 200);

    destroy(other);
    // Once the window is gone, its pid is no longer reported.
    EXPECT_EQ(windowProcess(display, other), std::nullopt);
    EXPECT_EQ(windowsOfProcess(display, 200), Windows{});
}

TEST_F(WindowLookupTest, AWindowIsFoundByItsClassThenItsTitleOrItsSize) {
    make({std::nullopt, "other_app", "Wanted", 300, 200});
    const Window untitled = make({std::nullopt, "quillora_launcher", "", 300, 200});
    const Window titled = make({std::nullopt, "quillora_launcher", "Wanted", 50, 50});

    struct Case {
        const char* name;
        WindowIdentity which;
        Window expected;
    };
    // Each case names a class, a title and a size. In the third, no quillora_launcher window is
    // titled "Other", so the 300x200 size picks the untitled one, while the other_app window of
    // the same size is excluded by its class. In the second, "launcher" matches as part of
    // "quillora_launcher".
    const Case cases[] = {
        {"the title counts before the size", {"quillora_launcher", "Wanted", 50, 50}, titled},
        {"the instance name may be part of a longer one", {"launcher", "Wanted", 1, 1}, titled},
        {"an untitled window by its size", {"quillora_launcher", "Other", 300, 200}, untitled},
        {"neither title nor size", {"quillora_launcher", "Other", 1, 1}, None},
        {"no window of the class", {"absent", "Wanted", 300, 200}, None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findWindow(lookup_.get(), c.which), c.expected);
    }
    // All three windows made in this test are expected among the client windows.
    EXPECT_EQ(clientWindows(lookup_.get()).size(), 3u);
}

}  // namespace
}  // namespace quillora::platform::x11
