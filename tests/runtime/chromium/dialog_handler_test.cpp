// The dialog handler against a stand-in for Chromium at the other end of the
// pipe: no dialog is ever shown, so each one must be closed at once, in the
// session it opened in, with the answer that lets the page go on.
#include "runtime/chromium/dialog_handler.h"

#include "runtime/chromium/cbor_codec.h"
#include "runtime/chromium/pipe_framer.h"
#include "runtime/threads.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace quillora::runtime {
namespace {

using nlohmann::json;

class DialogHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets_), 0);
        onIo([this] {
            connection_ = std::make_unique<DevToolsConnection>(threads_.loop(TID_IO), sockets_[0],
                                                               sockets_[0]);
            connection_->start([](const std::string&, const json&, const std::string&) {}, [] {});
            dialogs_ = std::make_unique<DialogHandler>(*connection_);
        });
    }
    void TearDown() override {
        onIo([this] {
            dialogs_.reset();
            connection_.reset();
        });
        close(sockets_[0]);
        close(sockets_[1]);
    }

    void onIo(std::function<void()> task) { threads_.runAndWait(TID_IO, std::move(task)); }

    // The next command Chromium gets; a null value after 5 s without one.
    json command() {
        pollfd readable{sockets_[1], POLLIN, 0};
        if (poll(&readable, 1, 5000) <= 0) return json();
        char buffer[4096];
        const ssize_t got = read(sockets_[1], buffer, sizeof buffer);
        if (got <= 0) return json();
        auto messages = framer_.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
        return messages.size() == 1 ? cbor::decode(messages[0]) : json();
    }

    RuntimeThreads threads_;
    int sockets_[2] = {-1, -1};
    PipeFramer framer_;
    std::unique_ptr<DevToolsConnection> connection_;
    std::unique_ptr<DialogHandler> dialogs_;
};

TEST_F(DialogHandlerTest, AlertsAreAcknowledgedAndQuestionsDeclinedInTheirSession) {
    const struct {
        const char* type;
        bool accept;
    } cases[] = {{"alert", true}, {"confirm", false}, {"prompt", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string session = std::string("S-") + c.type;
        onIo([&] {
            dialogs_->onOpening(3, {{"type", c.type}, {"message", "?"}, {"url", "http://a/"}},
                                session);
        });
        const json sent = command();
        EXPECT_EQ(sent.value("method", ""), "Page.handleJavaScriptDialog");
        EXPECT_EQ(sent.value("sessionId", ""), session);
        EXPECT_EQ(sent["params"], json({{"accept", c.accept}}));
    }
}

}  // namespace
}  // namespace quillora::runtime
