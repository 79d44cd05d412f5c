/*
 * Tests the notifications host, whose POST /native endpoint turns a messageid and an optional new
 * flag into a command and value. These go to the process-wide NotificationHistory sender. The
 * fixture installs a sender that records each call and returns sendResult. The cases cover
 * accepted and rejected messages, exact-match routing, the pre-flight reply and the status a
 * failed send gives.
 */
#include <gtest/gtest.h>

#include "browser/local/notification_history.h"
#include "tests/browser/local/local_hosts.h"

namespace quillora {
namespace {

using testing::header;
using testing::text;

// The host uses the process-wide history: the test sets its sender and looks
// only at what was sent while it ran.
class NotificationsHostTest : public ::testing::Test {
  protected:
    NotificationsHostTest() {
        NotificationHistory::instance().setSender([this](std::int32_t command, std::int32_t value) {
            sent.emplace_back(command, value);
            return sendResult;
        });
    }
    // Clears the sender before the captured fixture goes away, since the history outlives it.
    ~NotificationsHostTest() override { NotificationHistory::instance().setSender(nullptr); }

    std::vector<std::pair<std::int32_t, std::int32_t>> sent;  // written on the worker, read after
    ErrorCode sendResult = ErrorCode::kSuccess;
    testing::LocalHosts hosts{{}};
};

TEST_F(NotificationsHostTest, NativeMessagesReachTheAssistant) {
    struct Case {
        std::string query;
        int status;
        std::string body;
        std::vector<std::pair<std::int32_t, std::int32_t>> sent;
    };
    // Only the exact text "true" gives value 1; "TRUE", "1" or no flag give 0. messageid matches
    // case-sensitively and is not percent-decoded, and the error body echoes it.
    const Case cases[] = {
        {"?messageid=riruzuzezurizi.newcontent&new=true", 200, "", {{2001, 1}}},
        {"?messageid=riruzuzezurizi.newcontent&new=TRUE", 200, "", {{2001, 0}}},
        {"?messageid=riruzuzezurizi.newcontent", 200, "", {{2001, 0}}},
        {"?new=true&messageid=riruzuzezurizi.newclient", 200, "", {{2002, 1}}},
        {"?messageid=riruzuzezurizi.newclient&new=1", 200, "", {{2002, 0}}},
        {"", 400, "messageid is a required parameter", {}},
        {"?messageid", 400, "messageid is a required parameter", {}},
        {"?messageid=hello", 400, "hello is not a valid message", {}},
        {"?messageid=", 400, " is not a valid message", {}},
        {"?messageid=RIRUZUZEZURIZI.newclient",
         400,
         "RIRUZUZEZURIZI.newclient is not a valid message",
         {}},
        {"?messageid=riruzuzezurizi%2Enewclient",
         400,
         "riruzuzezurizi%2Enewclient is not a valid message",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // Cleared per case, so each case checks only its own sends.
        sent.clear();
        const auto reply = hosts.fetch("POST", "http://notifications/native" + c.query);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(text(reply.body), c.body);
        EXPECT_EQ(reply.mimeType, "text/plain");
        EXPECT_EQ(header(reply.headers, "Access-Control-Allow-Origin"), "*");
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(NotificationsHostTest, EverythingElseIsUnhandled) {
    const std::pair<std::string, std::string> cases[] = {
        {"GET", "/native"}, {"post", "/native"},   {"POST", "/native/"},
        {"POST", "/other"}, {"OPTIONS", "/other"}, {"PUT", "/native?messageid=x"},
    };
    for (const auto& [method, path] : cases) {
        SCOPED_TRACE(method + " " + path);
        const auto reply = hosts.fetch(method, "http://notifications" + path);
        EXPECT_EQ(reply.status, 501);
        EXPECT_EQ(text(reply.body), "Request was unhandled");
    }
    EXPECT_TRUE(sent.empty());
}

TEST_F(NotificationsHostTest, PreflightOnNative) {
    const auto reply = hosts.fetch("OPTIONS", "http://notifications/native");
    EXPECT_EQ(reply.status, 204);
    EXPECT_TRUE(reply.body.empty());
    EXPECT_EQ(header(reply.headers, "Access-Control-Allow-Methods"), "POST");
    EXPECT_EQ(header(reply.headers, "Access-Control-Allow-Headers"), "accept, content-type");
    EXPECT_EQ(header(reply.headers, "Access-Control-Max-Age"), "5");
}

TEST_F(NotificationsHostTest, FailedDeliveryAnswersTheStatusOfItsCode) {
    // A failed send answers the status for its code with an empty body.
    const std::pair<ErrorCode, int> cases[] = {{ErrorCode::kFailure, 500},
                                               {ErrorCode::kNotFound, 404}};
    for (const auto& [code, status] : cases) {
        SCOPED_TRACE(toNumber(code));
        sendResult = code;
        const auto reply =
            hosts.fetch("POST", "http://notifications/native?messageid=riruzuzezurizi.newclient");
        EXPECT_EQ(reply.status, status);
        EXPECT_TRUE(reply.body.empty());
    }
}

}  // namespace
}  // namespace quillora
