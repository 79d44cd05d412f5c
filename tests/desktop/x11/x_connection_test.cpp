#include "desktop/x11/x_connection.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/x_server.h"

namespace quillora::desktop {
namespace {

// A connection that gets the root window's property changes (PropertyNotify)
// and a second client that makes them.
class XConnectionEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.running());
        ASSERT_EQ(XConnection::open(server_.display(), connection_), ErrorCode::kSuccess);
        XSelectInput(connection_->display(), DefaultRootWindow(connection_->display()),
                     PropertyChangeMask);
        XSync(connection_->display(), False);
        other_ = XOpenDisplay(server_.display().c_str());
        ASSERT_NE(other_, nullptr);
    }
    void TearDown() override {
        if (other_ != nullptr) XCloseDisplay(other_);
    }

    // Changes a root property from the other client and takes the events
    // that the change sent to the connection.
    void changeProperty(const std::string& name) {
        Atom atom = XInternAtom(other_, name.c_str(), False);
        unsigned char value = 1;
        XChangeProperty(other_, DefaultRootWindow(other_), atom, XA_INTEGER, 8, PropModeReplace,
                        &value, 1);
        XSync(other_, False);
        // A round trip on the connection reads everything the server sent
        // before it; takeEvents then hands it out.
        XSync(connection_->display(), False);
        ASSERT_EQ(connection_->takeEvents(), XConnection::Events::Nothing);
    }

    quillora::testing::XServer server_;
    std::unique_ptr<XConnection> connection_;
    Display* other_ = nullptr;
};

TEST_F(XConnectionEventsTest, HandsEachEventToTheHandlerOfItsType) {
    std::vector<std::string> seen;
    connection_->setEventHandler(PropertyNotify, [&](const XEvent& event) {
        char* name = XGetAtomName(connection_->display(), event.xproperty.atom);
        seen.emplace_back(name);
        XFree(name);
    });
    int others = 0;
    connection_->setEventHandler(ButtonPress, [&](const XEvent&) { ++others; });
    changeProperty("FIRST");
    changeProperty("SECOND");
    EXPECT_EQ(seen, (std::vector<std::string>{"FIRST", "SECOND"}));
    EXPECT_EQ(others, 0);
}

TEST_F(XConnectionEventsTest, ALaterHandlerReplacesAndAnEmptyOneRemoves) {
    std::vector<std::string> calls;
    connection_->setEventHandler(PropertyNotify,
                                 [&](const XEvent&) { calls.emplace_back("first"); });
    connection_->setEventHandler(PropertyNotify,
                                 [&](const XEvent&) { calls.emplace_back("second"); });
    changeProperty("A");
    connection_->setEventHandler(PropertyNotify, nullptr);
    changeProperty("B");
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
}

TEST_F(XConnectionEventsTest, AHandlerMayRemoveItselfWhileItRuns) {
    int calls = 0;
    std::string captured = "kept alive while running";
    connection_->setEventHandler(PropertyNotify, [&, captured](const XEvent&) {
        ++calls;
        connection_->setEventHandler(PropertyNotify, nullptr);
        // Reads its own capture after the removal.
        EXPECT_EQ(captured, "kept alive while running");
    });
    changeProperty("A");
    changeProperty("B");
    EXPECT_EQ(calls, 1);
}

TEST(XConnectionScreenTest, AHandlerOfTheScreenChangeLeavesItToTheService) {
    // The XRandR event reaches a handler of its type, and the service still
    // learns that the screen changed.
    quillora::testing::XServer server(quillora::testing::XServer::Layout::TwoMonitors);
    ASSERT_TRUE(server.running());
    std::unique_ptr<XConnection> connection;
    ASSERT_EQ(XConnection::open(server.display(), connection), ErrorCode::kSuccess);
    int eventBase = 0;
    int errorBase = 0;
    ASSERT_TRUE(XRRQueryExtension(connection->display(), &eventBase, &errorBase));
    int handled = 0;
    connection->setEventHandler(eventBase + RRScreenChangeNotify,
                                [&](const XEvent&) { ++handled; });
    ASSERT_EQ(server.run("xrandr --output DUMMY1 --off --fb 1024x768"), 0);
    XSync(connection->display(), False);
    EXPECT_EQ(connection->takeEvents(), XConnection::Events::ScreenChanged);
    EXPECT_GE(handled, 1);
}

}  // namespace
}  // namespace quillora::desktop
