/*
 * Checks that reportEvent sends each entry as a syslog datagram to the socket named by
 * QUILLORA_SYSLOG_SOCKET, here a fake listener in a temporary folder, and that it answers false
 * when nothing listens at that path.
 */
#include "platform/event_log.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/fake_syslog.h"
#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

using quillora::testing::FakeSyslog;
using quillora::testing::ScopedEnv;
using quillora::testing::TempFolder;

TEST(EventLogTest, EntriesCarryThePriorityOfTheirTypeAndTheSourceAsIdent) {
    TempFolder temp;
    const std::string socketPath = temp / "log";
    FakeSyslog syslog(socketPath);
    ASSERT_TRUE(syslog.bound());
    // The variable is set only after the fake has bound, so every reportEvent call below has a
    // listener to reach.
    ScopedEnv env("QUILLORA_SYSLOG_SOCKET", socketPath);

    const std::pair<EventType, std::string> cases[] = {
        {EventType::Error, "<11>"},
        {EventType::Warning, "<12>"},
        {EventType::Information, "<14>"},
    };
    for (const auto& [type, priority] : cases) {
        SCOPED_TRACE(priority);
        // Only the expected priority prefix differs between the cases, because each one sends the
        // same text under a different type.
        EXPECT_TRUE(reportEvent("Quillora", type, "Log initialization failed: x"));
        const std::string entry = syslog.receive();
        EXPECT_TRUE(entry.starts_with(priority)) << entry;
        // The source is the ident, followed by this process's id in brackets and a colon.
        EXPECT_NE(entry.find(" Quillora[" + std::to_string(getpid()) + "]: "), std::string::npos)
            << entry;
        EXPECT_TRUE(entry.ends_with("]: Log initialization failed: x")) << entry;
    }
}

TEST(EventLogTest, AnUnreachableLogIsReported) {
    TempFolder temp;
    ScopedEnv env("QUILLORA_SYSLOG_SOCKET", temp / "nobody-listens");
    // No socket was made at this path, so the send fails and reportEvent must answer false.
    EXPECT_FALSE(reportEvent("Quillora", EventType::Error, "text"));
}

}  // namespace
}  // namespace quillora::platform
