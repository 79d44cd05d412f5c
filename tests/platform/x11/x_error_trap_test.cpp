#include "platform/x11/x_error_trap.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines None.
#include <X11/Xlib.h>

#include <future>
#include <optional>
#include <thread>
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

// Each thread that uses X keeps its own traps: the tray's thread and the
// program's main thread make and drop theirs in no common order.
TEST_F(XErrorTrapTest, TrapsOfAnotherThreadNeitherTakeNorEndThisThreadsTrap) {
    std::optional<XErrorTrap> mainTrap(std::in_place, first_);
    std::promise<void> made;
    std::promise<void> mainTrapGone;
    bool caught = false;
    std::string failure;
    std::thread worker([&] {
        XErrorTrap trap(second_);
        made.set_value();
        mainTrapGone.get_future().wait();
        failingRequest(second_);
        caught = !trap.ok();
        failure = trap.failure();
    });
    made.get_future().wait();
    // Dropped while the other thread's newer trap still lives.
    failingRequest(first_);
    EXPECT_FALSE(mainTrap->ok());
    mainTrap.reset();
    mainTrapGone.set_value();
    worker.join();
    EXPECT_TRUE(caught);
    EXPECT_NE(failure.find("BadPixmap"), std::string::npos) << failure;
    EXPECT_TRUE(unhandled.empty());
}

}  // namespace
}  // namespace quillora::platform::x11
