// The UI thread's display beside the other X users of the process: requests
// about Chromium's windows that vanished end nothing, and no handler of the
// runtime's outlives them to swallow the errors of other connections.
#include "runtime/screen.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines None.
#include <X11/Xlib.h>

#include <cstdlib>

#include "runtime/helper_window.h"
#include "runtime/threads.h"
#include "runtime/window_look.h"
#include "tests/support/x_server.h"

namespace quillora::runtime {
namespace {

// Ids no client was given.
constexpr unsigned long kNoSuchWindow = 0x1FFFFFFF;
constexpr Pixmap kNoSuchPixmap = 0x1FFFFFFE;

TEST(UiDisplayTest, VanishedWindowsEndNothingAndOtherConnectionsKeepXlibsHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    quillora::testing::XServer server;
    ASSERT_TRUE(server.running());
    EXPECT_EXIT(
        {
            RuntimeThreads threads;
            if (UiDisplay() == nullptr) std::_Exit(2);
            (void)FindHelperWindow({"quillora", "gone", 1, 1});
            (void)ApplyWindowLook(kNoSuchWindow, {0, 0, 1, 1}, {true, true}, true);
            WithdrawWindow(kNoSuchWindow);
            // Whatever failed is in by now, read outside any trap.
            XSync(UiDisplay(), False);
            // Xlib's own handler names the error and ends the process.
            Display* other = XOpenDisplay(nullptr);
            if (other == nullptr) std::_Exit(3);
            XFreePixmap(other, kNoSuchPixmap);
            XSync(other, False);
        },
        ::testing::ExitedWithCode(1), "BadPixmap");
}

}  // namespace
}  // namespace quillora::runtime
