/*
 * Tests the resource handler that a scheme handler factory creates. Each test scripts a fake host
 * handler, runs ProcessRequest until the factory's worker calls Continue, then checks
 * GetResponseHeaders, ReadResponse, the log lines, and the host handler's lifetime. Across these
 * tests the response carries the host's status, MIME type and headers; the body is read in chunks
 * and ends with false; a throwing host or a request after the worker has ended is answered with
 * 500 and an empty body.
 */
#include "browser/local/async_resource_handler.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "browser/local/async_scheme_handler_factory.h"
#include "tests/support/log_capture.h"

namespace quillora {
namespace {

using testing::LogCapture;

// A host handler that answers what the test set, or throws.
class ScriptedHost : public HostHandler {
public:
    // The answer handle gives, set by the factory's script before the host is used.
    int status = 200;
    std::string body;
    std::string mimeType = "image/png";
    bool throwStd = false;
    bool throwOther = false;
    // When set, the destructor writes true through it, so a test can see when the host is
    // destroyed.
    bool* destroyed = nullptr;

    ~ScriptedHost() override {
        if (destroyed != nullptr) *destroyed = true;
    }
    int handle(const LocalRequest&, LocalResponse& response) override {
        if (throwStd) throw std::runtime_error("disk on fire");
        // Throws a non-std exception, to check that the handler catches anything and not just
        // std::exception.
        if (throwOther) throw 42;
        response.mimeType = mimeType;
        // Set in the reverse of the order the expected header map lists them.
        response.headers["Z-Last"] = "z";
        response.headers["A-First"] = "a";
        response.body.assign(body.begin(), body.end());
        return status;
    }
};

class ScriptedFactory : public AsyncSchemeHandlerFactory {
public:
    // Runs on each new host before it is handed over. The default leaves the 200, empty-body
    // answer unchanged.
    std::function<void(ScriptedHost&)> script = [](ScriptedHost&) {};
    std::unique_ptr<HostHandler> createHostHandler() override {
        // A new host for each resource handler the factory creates.
        auto host = std::make_unique<ScriptedHost>();
        script(*host);
        return host;
    }
};

class RecordingCallback : public runtime::Callback {
public:
    // A promise accepts set_value only once, so a second Continue would throw std::future_error.
    void Continue() override { continued.set_value(); }
    void Cancel() override { ++cancels; }
    std::promise<void> continued;
    int cancels = 0;
};

class AsyncResourceHandlerTest : public ::testing::Test {
protected:
    // Runs ProcessRequest and waits for the worker's Continue.
    std::shared_ptr<runtime::ResourceHandler> processed(const std::string& url = "http://h/images/a.jpg",
                                                        const std::string& method = "GET") {
        // The browser, frame and request arguments are null. Only the scheme is passed.
        auto handler = factory->Create(nullptr, nullptr, "http", nullptr);
        auto request = runtime::Request::Create();
        request->SetURL(url);
        request->SetMethod(method);
        auto callback = std::make_shared<RecordingCallback>();
        auto continued = callback->continued.get_future();
        EXPECT_TRUE(handler->ProcessRequest(request, callback));
        // Blocks until the worker has run the host and called Continue, so the headers and body
        // are ready when this returns.
        continued.wait();
        return handler;
    }

    struct Headers {
        std::shared_ptr<runtime::Response> response = runtime::Response::Create();
        // Sentinel values that show whether GetResponseHeaders wrote the length and the redirect
        // URL. Every status must leave the redirect untouched.
        std::int64_t length = -2;
        std::string redirect = "untouched";
    };
    Headers headersOf(runtime::ResourceHandler& handler) {
        Headers headers;
        handler.GetResponseHeaders(headers.response, headers.length, headers.redirect);
        return headers;
    }

    LogCapture log;
    std::shared_ptr<ScriptedFactory> factory = std::make_shared<ScriptedFactory>();
};

TEST_F(AsyncResourceHandlerTest, HeadersCarryStatusTheFixedTextTypeAndHeaders) {
    for (const int status : {200, 206, 404, 500, 501}) {
        SCOPED_TRACE(status);
        factory->script = [status](ScriptedHost& host) {
            host.status = status;
            host.body = "abc";
        };
        auto handler = processed();
        const Headers headers = headersOf(*handler);
        EXPECT_EQ(headers.response->GetStatus(), status);
        // The status text is "Empty" whatever the status is.
        EXPECT_EQ(headers.response->GetStatusText(), "Empty");
        EXPECT_EQ(headers.response->GetMimeType(), "image/png");
        runtime::HeaderMap map;
        headers.response->GetHeaderMap(map);
        EXPECT_EQ(map, (runtime::HeaderMap{{"A-First", "a"}, {"Z-Last", "z"}}));
        // The length is the size of the body: three bytes of "abc".
        EXPECT_EQ(headers.length, 3);
        EXPECT_EQ(headers.redirect, "untouched");
    }
}

TEST_F(AsyncResourceHandlerTest, BodyIsHandedOverInChunksThenFalse) {
    std::string body(10000, '\0');
    // Bytes of i * 7 wrap modulo 256, giving a varied body that includes NULs, which a
    // string-based copy would cut short.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
    factory->script = [&](ScriptedHost& host) { host.body = body; };
    auto handler = processed();
    EXPECT_EQ(headersOf(*handler).length, 10000);

    std::string received;
    std::vector<int> chunks;
    char buffer[4096];
    int read = -1;
    while (handler->ReadResponse(buffer, sizeof buffer, read, nullptr)) {
        chunks.push_back(read);
        received.append(buffer, read);
    }
    EXPECT_EQ(read, 0);
    // 10000 bytes through a 4096-byte buffer: 4096 + 4096 + 1808.
    EXPECT_EQ(chunks, (std::vector<int>{4096, 4096, 1808}));
    EXPECT_EQ(received, body);
    EXPECT_FALSE(handler->ReadResponse(buffer, sizeof buffer, read, nullptr));
}

TEST_F(AsyncResourceHandlerTest, EmptyBodyReadsZeroOnceThenFalse) {
    factory->script = [](ScriptedHost& host) { host.status = 204; };
    auto handler = processed();
    EXPECT_EQ(headersOf(*handler).length, 0);
    char buffer[16];
    int read = -1;
    // An empty body still gives one read of 0 bytes that returns true. Only the read after that
    // returns false.
    EXPECT_TRUE(handler->ReadResponse(buffer, sizeof buffer, read, nullptr));
    EXPECT_EQ(read, 0);
    EXPECT_FALSE(handler->ReadResponse(buffer, sizeof buffer, read, nullptr));
    EXPECT_EQ(read, 0);
}

TEST_F(AsyncResourceHandlerTest, LogsEachStepWithMethodAndPath) {
    factory->script = [](ScriptedHost& host) { host.status = 404; };
    // The query string "?x=1" is expected to be left out of the logged path.
    auto handler = processed("http://filesystem/images/a.jpg?x=1", "GET");
    headersOf(*handler);
    handler->Cancel();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "AsyncResourceHandler ProcessRequest: GET /images/a.jpg",
                               "AsyncResourceHandler GetResponseHeaders finished: GET /images/a.jpg "
                               "Status Code: 404",
                               "AsyncResourceHandler Cancel: GET /images/a.jpg",
                           }));
}

TEST_F(AsyncResourceHandlerTest, AThrowingHostHandlerIsAnsweredFiveHundredWithAnEmptyBody) {
    for (const bool standard : {true, false}) {
        SCOPED_TRACE(standard);
        factory->script = [standard](ScriptedHost& host) {
            host.throwStd = standard;
            host.throwOther = !standard;
        };
        // Each pass creates its own handler and host. The log keeps the lines from both passes for
        // the checks after the loop.
        auto handler = processed("http://themes/x", "PUT");
        const Headers headers = headersOf(*handler);
        EXPECT_EQ(headers.response->GetStatus(), 500);
        EXPECT_EQ(headers.response->GetMimeType(), "text/plain");
        EXPECT_EQ(headers.length, 0);
        runtime::HeaderMap map;
        headers.response->GetHeaderMap(map);
        // Only the CORS header is set, so the page's fetch can still read the 500.
        EXPECT_EQ(map, (runtime::HeaderMap{{"Access-Control-Allow-Origin", "*"}}));
    }
    // The std::exception's message is logged after the path. The thrown int has no message, so
    // only the prefix is checked for it.
    EXPECT_TRUE(log.contains("AsyncResourceHandler handler failed: PUT /x: disk on fire"));
    EXPECT_TRUE(log.contains("AsyncResourceHandler handler failed: PUT /x"));
}

TEST_F(AsyncResourceHandlerTest, RequestAfterTheWorkerIsGoneIsRefused) {
    auto handler = factory->Create(nullptr, nullptr, "http", nullptr);
    // The handler is created first and outlives the factory, so ProcessRequest meets a worker that
    // has already ended.
    factory.reset();  // takes the pool and its worker with it
    auto request = runtime::Request::Create();
    request->SetURL("http://themes/late");
    auto callback = std::make_shared<RecordingCallback>();
    // Refusal returns false and never calls the callback, so this test does not wait on Continue.
    EXPECT_FALSE(handler->ProcessRequest(request, callback));
    EXPECT_TRUE(
        log.contains("AsyncResourceHandler refused GET /late: the host's worker has ended"));
    // The runtime would not ask, but asking does no harm.
    const Headers headers = headersOf(*handler);
    EXPECT_EQ(headers.response->GetStatus(), 500);
    EXPECT_EQ(headers.length, 0);
}

TEST_F(AsyncResourceHandlerTest, HostHandlerGoesWithTheResourceHandler) {
    bool destroyed = false;
    factory->script = [&](ScriptedHost& host) { host.destroyed = &destroyed; };
    auto handler = processed();
    // Taking the headers releases the task's hold on the host, so only the resource handler still
    // owns it.
    headersOf(*handler);  // the task has let go once its result is taken
    EXPECT_FALSE(destroyed);
    handler.reset();
    // Resetting the last reference to the resource handler destroys its host handler.
    EXPECT_TRUE(destroyed);
}

TEST_F(AsyncResourceHandlerTest, CookiesAreAllowed) {
    // No request is processed; the cookie checks need only the created handler.
    auto handler = factory->Create(nullptr, nullptr, "http", nullptr);
    runtime::Cookie cookie;
    cookie.name = "n";
    EXPECT_TRUE(handler->CanGetCookie(cookie));
    EXPECT_TRUE(handler->CanSetCookie(cookie));
}

}  // namespace
}  // namespace quillora
