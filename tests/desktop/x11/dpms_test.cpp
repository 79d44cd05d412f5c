#include "desktop/x11/dpms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/x_server.h"

namespace quillora::desktop {
namespace {

// Neither test server has DPMS; the path that sets the timeouts needs a
// server with real displays.
TEST(DpmsTest, AServerWithoutDpmsGivesNoneAndSaysWhy) {
    for (const auto layout : {quillora::testing::XServer::Layout::OneMonitor,
                              quillora::testing::XServer::Layout::TwoMonitors}) {
        quillora::testing::XServer server(layout);
        ASSERT_TRUE(server.running());
        std::unique_ptr<XConnection> connection;
        ASSERT_EQ(XConnection::open(server.display(), connection), ErrorCode::kSuccess);
        std::string whyNot;
        EXPECT_EQ(Dpms::create(*connection, whyNot), nullptr);
        EXPECT_EQ(whyNot, "the X server has no DPMS extension");
    }
}

}  // namespace
}  // namespace quillora::desktop
