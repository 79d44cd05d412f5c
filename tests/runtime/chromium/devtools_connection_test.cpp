// What the DevTools connection makes of messages of an unexpected shape:
// Chromium decides what each member holds, so a member of another type must
// read as missing, never end the IO thread that reads the pipe.
#include "runtime/chromium/devtools_connection.h"

#include "runtime/chromium/cbor_codec.h"
#include "runtime/chromium/pipe_framer.h"
#include "runtime/threads.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <vector>

namespace quillora::runtime {
namespace {

using nlohmann::json;

// One event as the connection's event callback delivered it.
struct Event {
    std::string method;
    json params;
    std::string sessionId;
};

// The error is copied out of the pointer the callback receives, so it can be checked after the
// callback returns.
struct Answer {
    json result;
    std::optional<ProtocolError> error;
};

class DevToolsConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The connection reads and writes sockets_[0]; the test plays Chromium on sockets_[1].
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets_), 0);
        // The connection is created and started through onIo, on the IO thread whose loop it is
        // given.
        onIo([this] {
            connection_ = std::make_unique<DevToolsConnection>(threads_.loop(TID_IO), sockets_[0],
                                                               sockets_[0]);
            connection_->start(
                [this](const std::string& method, const json& params, const std::string& session) {
                    // The marker is kept out of events_ and fulfils the promise receive() waits
                    // on.
                    if (method == "Test.marker") return marker_.set_value();
                    events_.push_back({method, params, session});
                },
                [] {});
        });
    }
    void TearDown() override {
        // The connection is destroyed on the IO thread, before its socket is closed.
        onIo([this] { connection_.reset(); });
        close(sockets_[0]);
        close(sockets_[1]);
    }

    void onIo(std::function<void()> task) { threads_.runAndWait(TID_IO, std::move(task)); }

    // Writes what Chromium would, then a marker event, and waits until the
    // connection has read both: what the message caused has happened by then.
    void receive(const std::string& bytes) {
        const std::string all = bytes + cbor::encode(json{{"method", "Test.marker"}});
        ASSERT_EQ(write(sockets_[1], all.data(), all.size()), static_cast<ssize_t>(all.size()));
        ASSERT_EQ(marker_.get_future().wait_for(std::chrono::seconds(30)),
                  std::future_status::ready);
        // A promise can be fulfilled only once, so a fresh one is put in place for the next
        // receive().
        marker_ = {};
    }

    // Sends a command and answers it with `reply`, its id filled in.
    std::vector<Answer> command(json reply) {
        std::vector<Answer> answers;
        onIo([&] {
            connection_->send(
                "Test.command", json::object(), {},
                [&answers](const json& result, const ProtocolError* error) {
                    answers.push_back({result, error ? std::optional(*error) : std::nullopt});
                });
        });
        pollfd readable{sockets_[1], POLLIN, 0};
        EXPECT_EQ(poll(&readable, 1, 30000), 1);
        char buffer[4096];
        const ssize_t got = read(sockets_[1], buffer, sizeof buffer);
        // A failed read feeds nothing. One 4096-byte read is expected to hold the whole command,
        // which the framer must return as exactly one message.
        const auto sent = framer_.feed(std::string_view(buffer, got > 0 ? std::size_t(got) : 0));
        EXPECT_EQ(sent.size(), 1u);
        if (sent.size() != 1) return answers;
        // Only a null id is replaced, so a reply can keep an id chosen on purpose.
        if (reply.contains("id") && reply["id"].is_null())
            reply["id"] = cbor::decode(sent[0])["id"];
        // Going through receive() means the answer callback has run before `answers` is returned.
        receive(cbor::encode(reply));
        return answers;
    }

    RuntimeThreads threads_;
    int sockets_[2] = {-1, -1};
    std::unique_ptr<DevToolsConnection> connection_;
    std::vector<Event> events_;  // IO thread, read after receive()
    std::promise<void> marker_;
    PipeFramer framer_;
};

TEST_F(DevToolsConnectionTest, EventMembersOfAnotherTypeReadAsMissing) {
    // A method that is not text, or no method at all, delivers no event. A non-text sessionId
    // reads as empty, and params that are not an object read as an empty object.
    const struct {
        const char* what;
        json message;
        std::optional<Event> delivered;
    } cases[] = {
        {"well formed",
         {{"method", "A.b"}, {"params", {{"x", 1}}}, {"sessionId", "S"}},
         Event{"A.b", {{"x", 1}}, "S"}},
        {"a session that is a number",
         {{"method", "A.b"}, {"sessionId", 5}},
         Event{"A.b", json::object(), ""}},
        {"params that are text",
         {{"method", "A.b"}, {"params", "text"}},
         Event{"A.b", json::object(), ""}},
        {"params that are a list",
         {{"method", "A.b"}, {"params", json::array({1, 2})}},
         Event{"A.b", json::object(), ""}},
        {"a method that is a number", {{"method", 7}, {"params", json::object()}}, std::nullopt},
        {"an id that is text, no method", {{"id", "1"}, {"result", json::object()}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events_.clear();
        receive(cbor::encode(c.message));
        // ASSERT ends this case on a count mismatch, so events_[0] is never read from an empty
        // list.
        ASSERT_EQ(events_.size(), c.delivered ? 1u : 0u);
        if (!c.delivered) continue;
        EXPECT_EQ(events_[0].method, c.delivered->method);
        EXPECT_EQ(events_[0].params, c.delivered->params);
        EXPECT_EQ(events_[0].sessionId, c.delivered->sessionId);
    }
}

TEST_F(DevToolsConnectionTest, RepliesOfAnotherShapeStillAnswerTheCommand) {
    // A result that is not an object reads as an empty object. An error that is text, or has
    // members of the wrong types, still reports an error, with code 0 and an empty message.
    const struct {
        const char* what;
        json reply;  // "id": null is replaced by the command's id
        json result;
        std::optional<int> code;
        std::string message;
    } cases[] = {
        {"a result", {{"id", nullptr}, {"result", {{"x", 1}}}}, {{"x", 1}}, std::nullopt, ""},
        {"a result that is text",
         {{"id", nullptr}, {"result", "text"}},
         json::object(),
         std::nullopt,
         ""},
        {"an error",
         {{"id", nullptr}, {"error", {{"code", -32000}, {"message", "gone"}}}},
         json::object(),
         -32000,
         "gone"},
        {"an error of wrong types",
         {{"id", nullptr}, {"error", {{"code", "x"}, {"message", 3}}}},
         json::object(),
         0,
         ""},
        {"an error that is text", {{"id", nullptr}, {"error", "gone"}}, json::object(), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Answer> answers = command(c.reply);
        // Each command is answered exactly once, however its reply is shaped.
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].result, c.result);
        ASSERT_EQ(answers[0].error.has_value(), c.code.has_value());
        if (!c.code) continue;
        EXPECT_EQ(answers[0].error->code, *c.code);
        EXPECT_EQ(answers[0].error->message, c.message);
    }
}

}  // namespace
}  // namespace quillora::runtime
