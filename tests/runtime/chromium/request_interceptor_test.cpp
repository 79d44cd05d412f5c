// The request interceptor against a stand-in for Chromium at the other end
// of the pipe: what it answers for what a handler gives (fulfilled with
// status, text, headers and body; left to the network; failed), how it gets
// an upload the paused event left out, and which of Chromium's signals
// reach a handler's Cancel.
#include "runtime/chromium/request_interceptor.h"

#include "runtime/chromium/base64.h"
#include "runtime/chromium/cbor_codec.h"
#include "runtime/chromium/pipe_framer.h"
#include "runtime/threads.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace quillora::runtime {
namespace {

using nlohmann::json;

// Answers every request with what the test set; notes what it was given.
struct Script {
    // When false, ProcessRequest refuses the request, which the interceptor answers with
    // Fetch.failRequest and reason Aborted.
    bool accept = true;
    // Zero keeps ProcessRequest from calling Continue, so the request stays open until some signal
    // cancels it. 1000 is a status that the test's Chromium end rejects.
    int status = 200;
    std::string statusText;
    std::string mimeType = "text/plain";
    HeaderMap headers;
    std::string body;
    // When this is not empty, the answer becomes a 302 response whose Location header carries this
    // URL.
    std::string redirectUrl;
    // Filled on the IO thread, read by the test once the answer is out.
    std::string upload;
    // Atomic because Cancel runs on the IO thread while the test thread resets and reads the
    // count.
    std::atomic<int> cancels{0};
};

class ScriptedHandler : public ResourceHandler {
  public:
    explicit ScriptedHandler(Script& script) : script_(script) {}
    bool ProcessRequest(std::shared_ptr<Request> request,
                        std::shared_ptr<Callback> callback) override {
        // Appends the bytes of every upload element in order, so the test sees the body the
        // interceptor handed over. That body came either from the event's entries or from
        // Network.getRequestPostData.
        if (auto postData = request->GetPostData()) {
            PostData::ElementVector elements;
            postData->GetElements(elements);
            for (const auto& element : elements) {
                std::string bytes(element->GetBytesCount(), '\0');
                element->GetBytes(bytes.size(), bytes.data());
                script_.upload += bytes;
            }
        }
        // Continue is called at once only for an accepted request with a non-zero status. The
        // return value tells the interceptor whether the handler took the request at all.
        if (script_.accept && script_.status != 0) callback->Continue();
        return script_.accept;
    }
    void GetResponseHeaders(std::shared_ptr<Response> response, std::int64_t& length,
                            std::string& redirect) override {
        response->SetStatus(script_.status);
        response->SetStatusText(script_.statusText);
        response->SetMimeType(script_.mimeType);
        response->SetHeaderMap(script_.headers);
        // The length is the whole body size, announced before any of it is read.
        length = static_cast<std::int64_t>(script_.body.size());
        redirect = script_.redirectUrl;
    }
    // Hands the body over in pieces of 1000 bytes, whatever is asked: the
    // runtime must put odd pieces together.
    bool ReadResponse(void* out, int size, int& read, std::shared_ptr<Callback>) override {
        // The read is the smallest of 1000, the size asked for, and what is left. With a 4001-byte
        // body and a large size, the reads are 1000, 1000, 1000, 1000, 1 and then 0.
        read = static_cast<int>(std::min<std::size_t>(
            {1000, static_cast<std::size_t>(size), script_.body.size() - offset_}));
        // Returning false with nothing read ends the body.
        if (read == 0) return false;
        std::memcpy(out, script_.body.data() + offset_, static_cast<std::size_t>(read));
        offset_ += static_cast<std::size_t>(read);
        return true;
    }
    void Cancel() override { ++script_.cancels; }

  private:
    Script& script_;
    // Per handler, so each request reads its body from the start.
    std::size_t offset_ = 0;
};

class ScriptFactory : public SchemeHandlerFactory {
  public:
    explicit ScriptFactory(Script& script) : script_(script) {}
    std::shared_ptr<ResourceHandler> Create(std::shared_ptr<Browser>, std::shared_ptr<Frame>,
                                            const std::string&, std::shared_ptr<Request>) override {
        // Each request gets a fresh handler, so offset_ begins at zero every time, while every
        // handler shares the one Script.
        return std::make_shared<ScriptedHandler>(script_);
    }

  private:
    Script& script_;
};

// A factory that leaves its requests to the network.
class NoHandlerFactory : public SchemeHandlerFactory {
  public:
    std::shared_ptr<ResourceHandler> Create(std::shared_ptr<Browser>, std::shared_ptr<Frame>,
                                            const std::string&, std::shared_ptr<Request>) override {
        // With no handler, the request is left to the network, which the interceptor sends as
        // Fetch.continueRequest.
        return nullptr;
    }
};

class RequestInterceptorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // sockets_[0] is the interceptor's end and is used both to read and to write. sockets_[1]
        // is read and written by the test, playing Chromium's part.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets_), 0);
        registry_.RegisterSchemeHandlerFactory("http", "themes",
                                               std::make_shared<ScriptFactory>(script_));
        registry_.RegisterSchemeHandlerFactory("http", "elsewhere",
                                               std::make_shared<NoHandlerFactory>());
        onIo([this] {
            connection_ = std::make_unique<DevToolsConnection>(threads_.loop(TID_IO), sockets_[0],
                                                               sockets_[0]);
            // Events and the close signal are ignored. The tests call the interceptor's handlers
            // directly instead.
            connection_->start([](const std::string&, const json&, const std::string&) {}, [] {});
            interceptor_ = std::make_unique<RequestInterceptor>(*connection_, registry_);
        });
    }

    void TearDown() override {
        onIo([this] {
            // The interceptor goes first because it was built on the connection and keeps a
            // reference to it. Both are destroyed on the IO thread they were made on.
            interceptor_.reset();
            connection_.reset();
        });
        // The sockets are closed only after the connection is gone from the IO thread, so nothing
        // still uses sockets_[0].
        close(sockets_[0]);
        close(sockets_[1]);
    }

    void onIo(std::function<void()> task) { threads_.runAndWait(TID_IO, std::move(task)); }

    void paused(const std::string& requestId, const std::string& url, json extra = json::object(),
                const std::string& frameId = "F1") {
        json request{{"url", url}, {"method", "GET"}, {"headers", {{"Accept", "*/*"}}}};
        // Extra fields replace or add fields of the request, as with method POST and
        // postDataEntries in the upload test.
        request.update(extra);
        json params{{"requestId", requestId},
                    {"networkId", "N-" + requestId},
                    {"frameId", frameId},
                    {"resourceType", "XHR"},
                    {"request", request}};
        // The event carries session S1, which the upload test expects to see on
        // Network.getRequestPostData.
        onIo([&] { interceptor_->onPaused(params, {nullptr, nullptr, "S1"}); });
    }

    // The next command Chromium gets; a null value after 5 s without one.
    json command() {
        // One read may bring several messages or only part of one. The framer keeps the unfinished
        // part, and any extra whole messages wait in messages_ for later calls.
        while (messages_.empty()) {
            pollfd readable{sockets_[1], POLLIN, 0};
            // A timeout or closed pipe returns null json, so a missing command fails the test's
            // checks instead of hanging it.
            if (poll(&readable, 1, 5000) <= 0) return json();
            char buffer[1 << 16];
            const ssize_t got = read(sockets_[1], buffer, sizeof buffer);
            if (got <= 0) return json();
            for (auto& message :
                 framer_.feed(std::string_view(buffer, static_cast<std::size_t>(got)))) {
                messages_.push_back(cbor::decode(message));
            }
        }
        json next = messages_.front();
        messages_.erase(messages_.begin());
        return next;
    }

    // Nothing was sent: the interceptor writes its commands before the IO
    // task that caused them ends, so there is nothing to wait for.
    bool quiet() {
        pollfd readable{sockets_[1], POLLIN, 0};
        // A message already decoded but not yet taken counts as sent, just like bytes still unread
        // in the socket.
        return messages_.empty() && poll(&readable, 1, 0) == 0;
    }

    void reply(const json& to, json result) {
        // The reply carries the command's id, which is how the interceptor matches a result to the
        // command it sent.
        const std::string text =
            cbor::encode(json{{"id", to["id"]}, {"result", std::move(result)}});
        ASSERT_EQ(write(sockets_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    void replyError(const json& to, const std::string& message) {
        // -32602 is the JSON-RPC code for invalid parameters, which goes with the error text used
        // in the test.
        const std::string text = cbor::encode(
            json{{"id", to["id"]}, {"error", {{"code", -32602}, {"message", message}}}});
        ASSERT_EQ(write(sockets_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Looks up a header in the list of name/value objects that the commands carry. "(absent)"
    // tells a missing header apart from one whose value is empty.
    static std::string header(const json& headers, const std::string& name) {
        for (const auto& entry : headers) {
            if (entry.value("name", "") == name) return entry.value("value", "");
        }
        return "(absent)";
    }

    RuntimeThreads threads_;
    int sockets_[2] = {-1, -1};
    Script script_;
    SchemeHandlerRegistry registry_;
    std::unique_ptr<DevToolsConnection> connection_;
    std::unique_ptr<RequestInterceptor> interceptor_;
    PipeFramer framer_;
    std::vector<json> messages_;
};

TEST_F(RequestInterceptorTest, AnAnswerIsFulfilledWithStatusTextHeadersAndTheWholeBody) {
    script_.status = 206;
    script_.statusText = "Empty";
    script_.mimeType = "video/webm";
    // Content-Type deliberately differs from the MIME type, to show which of the two reaches the
    // response.
    script_.headers = {{"Content-Type", "text/wrong"}, {"Content-Range", "bytes 0-4000/9000"}};
    // 4001 bytes make the handler give its body in five reads, the last only 1 byte long.
    // Multiplying by 13 produces bytes that are not text, so the base64 body is checked byte for
    // byte.
    for (int i = 0; i < 4001; ++i) script_.body += static_cast<char>(i * 13);
    paused("R1", "http://themes/a.webm");

    const json fulfill = command();
    ASSERT_EQ(fulfill.value("method", ""), "Fetch.fulfillRequest");
    const json& params = fulfill["params"];
    EXPECT_EQ(params.value("requestId", ""), "R1");
    EXPECT_EQ(params.value("responseCode", 0), 206);
    EXPECT_EQ(params.value("responsePhrase", ""), "Empty");
    EXPECT_EQ(header(params["responseHeaders"], "Content-Type"),
              "video/webm");  // the MIME type wins
    EXPECT_EQ(header(params["responseHeaders"], "Content-Range"), "bytes 0-4000/9000");
    // Two headers, not three: the MIME type replaced the handler's Content-Type rather than being
    // added beside it.
    EXPECT_EQ(params["responseHeaders"].size(), 2u);
    EXPECT_EQ(base64Decode(params.value("body", "")), script_.body);
    // Once it is fulfilled, the request no longer counts as open.
    EXPECT_EQ(interceptor_->openCount(), 0u);
}

TEST_F(RequestInterceptorTest, WhatIsNotFulfilledGoesOnOrFails) {
    struct Case {
        std::string name;
        std::string url;
        bool accept;
        std::string redirect;
        std::string method;
        json params;
    };
    // A missing handler lets the request go on unchanged. A handler that refuses it fails the
    // request as Aborted. Both commands carry only the request id and, for the failure, the
    // reason.
    const std::vector<Case> cases{
        {"no handler",
         "http://elsewhere/x",
         true,
         "",
         "Fetch.continueRequest",
         {{"requestId", "R"}}},
        {"refused",
         "http://themes/x",
         false,
         "",
         "Fetch.failRequest",
         {{"requestId", "R"}, {"errorReason", "Aborted"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the request id R; each case reads its own command, so nothing is left
        // behind for the next case.
        script_.accept = c.accept;
        paused("R", c.url);
        const json sent = command();
        EXPECT_EQ(sent.value("method", ""), c.method);
        EXPECT_EQ(sent["params"], c.params);
    }

    SCOPED_TRACE("redirect");
    script_.accept = true;
    // The handler accepts with status 200, but a redirect URL still makes the answer a 302.
    script_.redirectUrl = "http://themes/elsewhere";
    paused("R", "http://themes/x");
    const json sent = command();
    EXPECT_EQ(sent["params"].value("responseCode", 0), 302);
    // The redirect target reaches the page only through the Location header of the fulfilled
    // response.
    EXPECT_EQ(header(sent["params"]["responseHeaders"], "Location"), "http://themes/elsewhere");
}

TEST_F(RequestInterceptorTest, AnUploadLeftOutOfTheEventIsAskedForBeforeTheHandlerRuns) {
    struct Case {
        std::string name;
        json entries;  // postDataEntries as the event carries them; null: none
        json answer;   // Network.getRequestPostData's result
        std::string upload;
    };
    // The first case sends the upload inside the event as base64 entries, joined in order into
    // "abc" with no query. In the other cases the interceptor must ask for the body, either
    // because there are no entries at all or because an entry has no bytes.
    const std::vector<Case> cases{
        {"carried", json::array({{{"bytes", base64Encode("ab")}}, {{"bytes", base64Encode("c")}}}),
         json(), "abc"},
        {"left out, plain", json(), {{"postData", "plain"}, {"base64Encoded", false}}, "plain"},
        {"left out, base64",
         json(),
         {{"postData", base64Encode(std::string("\0\1", 2))}, {"base64Encoded", true}},
         std::string("\0\1", 2)},
        {"an entry without bytes",
         json::array({json::object()}),
         {{"postData", "file"}, {"base64Encoded", false}},
         "file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script_.upload.clear();
        json extra{{"method", "POST"}, {"hasPostData", true}};
        // A null entries value leaves postDataEntries out of the event, while hasPostData still
        // says that a body exists.
        if (!c.entries.is_null()) extra["postDataEntries"] = c.entries;
        paused("R", "http://themes/up", extra);
        json sent = command();
        // When the event lacks the body, the query must come before the fulfill. It goes to the
        // event's session with the network id N-R, not the fetch id R.
        if (!c.answer.is_null()) {
            ASSERT_EQ(sent.value("method", ""), "Network.getRequestPostData");
            EXPECT_EQ(sent.value("sessionId", ""), "S1");
            EXPECT_EQ(sent["params"], (json{{"requestId", "N-R"}}));
            reply(sent, c.answer);
            sent = command();
        }
        EXPECT_EQ(sent.value("method", ""), "Fetch.fulfillRequest");
        // An empty IO task makes the test read upload only after the IO thread has finished its
        // earlier tasks, including the handler's.
        onIo([] {});
        EXPECT_EQ(script_.upload, c.upload);
    }
}

TEST_F(RequestInterceptorTest, AnAnswerChromiumRefusesFailsTheRequest) {
    // 1000 is outside the range of HTTP status codes.
    script_.status = 1000;
    paused("R1", "http://themes/x");
    const json fulfill = command();
    ASSERT_EQ(fulfill.value("method", ""), "Fetch.fulfillRequest");
    // The test answers the fulfill with an error. The interceptor must then fail the request with
    // reason Failed instead of leaving it paused.
    replyError(fulfill, "Invalid http status code or phrase");
    const json fail = command();
    EXPECT_EQ(fail.value("method", ""), "Fetch.failRequest");
    EXPECT_EQ(fail["params"], (json{{"requestId", "R1"}, {"errorReason", "Failed"}}));
}

// A request whose handler has not answered yet (status 0: it never calls
// Continue), and the signals that the page gave it up.
TEST_F(RequestInterceptorTest, RequestsThePageGaveUpReachCancel) {
    script_.status = 0;
    struct Case {
        std::string name;
        std::function<void(RequestInterceptor&)> signal;
        bool cancels;
    };
    const std::vector<Case> cases{
        {"loading finished", [](RequestInterceptor& i) { i.onLoadingEnded("N-R", false); }, false},
        {"loading canceled", [](RequestInterceptor& i) { i.onLoadingEnded("N-R", true); }, true},
        {"same document committed",
         [](RequestInterceptor& i) { i.onDocumentCommitted("F1", "L1"); }, false},
        {"another document committed",
         [](RequestInterceptor& i) { i.onDocumentCommitted("F1", "L2"); }, true},
        {"another frame gone", [](RequestInterceptor& i) { i.onFrameGone("F2"); }, false},
        {"its frame gone", [](RequestInterceptor& i) { i.onFrameGone("F1"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script_.cancels = 0;
        paused("R", "http://themes/slow");
        onIo([&] {
            // This links the network id N-R to the loader L1, which the document-commit cases
            // compare against.
            interceptor_->onRequestSent("N-R", "L1", "http://themes/slow");
            c.signal(*interceptor_);
        });
        // Only a signal that gives up this very request may reach Cancel: its own load canceled,
        // another loader committed in its frame, or its frame gone.
        EXPECT_EQ(script_.cancels, c.cancels ? 1 : 0);
        if (c.cancels) {
            // A cancelled request is also failed as Aborted, so the page does not keep waiting for
            // it.
            const json fail = command();
            EXPECT_EQ(fail.value("method", ""), "Fetch.failRequest");
            EXPECT_EQ(fail["params"], (json{{"requestId", "R"}, {"errorReason", "Aborted"}}));
        } else {
            // A signal that does not cancel must send nothing at all.
            EXPECT_TRUE(quiet());
        }
        // Dropping frame F1 ends any request still open. When the case did not cancel, that sends
        // a failRequest, which the next line reads and discards so the next case starts with an
        // empty pipe.
        onIo([&] { interceptor_->onFrameGone("F1"); });  // the next case starts afresh
        if (!c.cancels) command();
    }
}

}  // namespace
}  // namespace quillora::runtime
