#include "platform/x11/x_error_trap.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines None.
#include <X11/Xlib.h>

#include <vector>

#include "tests/support/x_server.h"

namespace quillora::platform::x11 {
namespace {

// Errors that reach the handler a trap replaces.
std::vector<Display*> unhandled;

int recordUnhandled(Display* display, XErrorEvent*) {
    unhandled.push_back(display);
    return 0;
}

// A request that fails: freeing a pixmap no one made.
void failingRequest(Display* display) { XFreePixmap(display, 0x1FFFFFFF); }

class XErrorTrapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.running());
        first_ = XOpenDisplay(nullptr);
        second_ = XOpenDisplay(nullptr);
        ASSERT_NE(first_, nullptr);
        ASSERT_NE(second_, nullptr);
        unhandled.clear();
        previous_ = XSetErrorHandler(&recordUnhandled);
    }
    void TearDown() override {
        XSetErrorHandler(previous_);
        if (first_ != nullptr) XCloseDisplay(first_);
        if (second_ != nullptr) XCloseDisplay(second_);
    }

    quillora::testing::XServer server_;
    Display* first_ = nullptr;
    Display* second_ = nullptr;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

TEST_F(XErrorTrapTest, CatchesAnErrorOnceAndNamesIt) {
    XErrorTrap trap(first_);
    EXPECT_TRUE(trap.ok());
    failingRequest(first_);
    EXPECT_FALSE(trap.ok());
    EXPECT_NE(trap.failure().find("BadPixmap"), std::string::npos) << trap.failure();
    // Asked again, with nothing new failing.
    EXPECT_TRUE(trap.ok());
    EXPECT_TRUE(unhandled.empty());
}

TEST_F(XErrorTrapTest, ErrorsGoToTheTrapOfTheirConnection) {
    XErrorTrap outer(first_);
    {
        XErrorTrap inner(second_);
        failingRequest(first_);
        EXPECT_TRUE(inner.ok());
    }
    EXPECT_FALSE(outer.ok());
    EXPECT_TRUE(unhandled.empty());
}

TEST_F(XErrorTrapTest, OtherConnectionsAndLaterErrorsKeepThePreviousHandler) {
    {
        XErrorTrap trap(first_);
        failingRequest(second_);
        XSync(second_, False);
        EXPECT_TRUE(trap.ok());
        EXPECT_EQ(unhandled, std::vector<Display*>{second_});
        // An error still in flight when the trap goes is the trap's.
        failingRequest(first_);
    }
    EXPECT_EQ(unhandled, std::vector<Display*>{second_});
    failingRequest(first_);
    XSync(first_, False);
    EXPECT_EQ(unhandled, (std::vector<Display*>{second_, first_}));
}

}  // namespace
}  // namespace quillora::platform::x11
