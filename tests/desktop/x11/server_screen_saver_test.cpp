/*
 * Checks that ServerScreenSaver sets the server's screen-saver timeout to zero and later puts back
 * the settings it found. A second Xlib client reads the settings, so each check sees the server's
 * own state. Every test starts from settings that differ from the server's defaults, so a restore
 * that fell back to the defaults would fail. The cases cover restore by call and by destruction, a
 * repeated disable, a restore with no disable before it, and a server that stopped.
 */
#include "desktop/x11/server_screen_saver.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines None.
#include <X11/Xlib.h>

#include <memory>
#include <optional>

#include "tests/support/x_server.h"

namespace quillora::desktop {
namespace {

// All four values that XGetScreenSaver reports, compared together so that a change to any one of
// them fails the check.
struct Saver {
    int timeout;
    int interval;
    int preferBlanking;
    int allowExposures;
    bool operator==(const Saver&) const = default;
};

// The server's settings as another client reads them.
class ServerScreenSaverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.running());
        ASSERT_EQ(XConnection::open(server_.display(), connection_), ErrorCode::kSuccess);
        other_ = XOpenDisplay(server_.display().c_str());
        ASSERT_NE(other_, nullptr);
        // Settings the user chose, none of them the server's default.
        XSetScreenSaver(other_, 300, 20, DontPreferBlanking, DontAllowExposures);
        // The sync makes the chosen settings reach the server before the saver under test first
        // reads them.
        XSync(other_, False);
    }
    void TearDown() override {
        if (other_ != nullptr) XCloseDisplay(other_);
    }

    Saver read() {
        Saver saver{};
        XGetScreenSaver(other_, &saver.timeout, &saver.interval, &saver.preferBlanking,
                        &saver.allowExposures);
        return saver;
    }

    const Saver chosen_{300, 20, DontPreferBlanking, DontAllowExposures};
    // Only the timeout changes to zero. The interval, blanking and exposure values must stay as
    // the user chose them.
    const Saver disabled_{0, 20, DontPreferBlanking, DontAllowExposures};
    quillora::testing::XServer server_;
    std::unique_ptr<XConnection> connection_;
    Display* other_ = nullptr;
};

TEST_F(ServerScreenSaverTest, DisablesTheTimeoutAndPutsBackTheChosenSettings) {
    enum class End { Restore, Destroy };
    // Both rounds run on the same server, so the second round starts from the settings that the
    // first round put back.
    for (const End end : {End::Restore, End::Destroy}) {
        SCOPED_TRACE(end == End::Restore ? "restore" : "destroy");
        auto saver = std::make_unique<ServerScreenSaver>(*connection_);
        saver->disable();
        EXPECT_EQ(read(), disabled_);
        if (end == End::Restore) {
            saver->restore();
        } else {
            saver.reset();
        }
        EXPECT_EQ(read(), chosen_);
    }
}

TEST_F(ServerScreenSaverTest, KeepsWhatTheFirstDisableFound) {
    ServerScreenSaver saver(*connection_);
    saver.disable();
    // A second disable must not take the zero timeout for the user's.
    saver.disable();
    EXPECT_EQ(read(), disabled_);
    saver.restore();
    EXPECT_EQ(read(), chosen_);
    // Restored once: a later change by the user stays.
    XSetScreenSaver(other_, 600, 20, DontPreferBlanking, DontAllowExposures);
    XSync(other_, False);
    // The first restore used up what was kept, so this call has nothing to put back and leaves the
    // user's 600 s timeout in place.
    saver.restore();
    EXPECT_EQ(read().timeout, 600);
    // Disabled again after a restore: the new settings are the ones kept.
    saver.disable();
    EXPECT_EQ(read(), disabled_);
    saver.restore();
    EXPECT_EQ(read().timeout, 600);
}

TEST_F(ServerScreenSaverTest, RestoreWithoutDisableChangesNothing) {
    ServerScreenSaver saver(*connection_);
    saver.restore();
    EXPECT_EQ(read(), chosen_);
}

TEST(ServerScreenSaverGoneTest, ADisplayThatWentAwayIsLeftAlone) {
    quillora::testing::XServer server;
    ASSERT_TRUE(server.running());
    std::unique_ptr<XConnection> connection;
    ASSERT_EQ(XConnection::open(server.display(), connection), ErrorCode::kSuccess);
    auto saver = std::make_unique<ServerScreenSaver>(*connection);
    saver->disable();
    server.stop();
    // The server has stopped, so the connection reports Gone. The restore, disable and destruction
    // after it are expected to return normally and change nothing.
    EXPECT_EQ(connection->takeEvents(), XConnection::Events::Gone);
    saver->restore();
    saver->disable();
    saver.reset();
    EXPECT_TRUE(connection->gone());
}

}  // namespace
}  // namespace quillora::desktop
