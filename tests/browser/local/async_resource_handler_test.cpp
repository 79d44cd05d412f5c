/*
 * Tests the asynchronous resource handler that the scheme handler factory creates. ProcessRequest
 * hands each request to a host handler and signals Continue on the callback. GetResponseHeaders
 * then reports the status, type, headers and length, and ReadResponse hands the body over in
 * buffer-sized chunks until it returns false. ScriptedFactory makes one ScriptedHost for each
 * request that reaches it, lets the test script that host's answer or make it throw, and counts
 * how many it made. RecordingCallback turns Continue into a future, so the fixture can wait for
 * the worker before it reads headers. LogCapture collects the handler's log lines so their wording
 * and order can be checked.
 */
#include "browser/local/async_resource_handler.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "browser/local/async_scheme_handler_factory.h"
#include "runtime/browser.h"
#include "tests/support/log_capture.h"

namespace quillora {
namespace {

using testing::LogCapture;

// A host handler that answers what the test set, or throws.
class ScriptedHost : public HostHandler {
  public:
    // Returned from handle; the first test expects the handler to report it as the response status
    // unchanged.
    int status = 200;
    std::string body;
    std::string mimeType = "image/png";
    // Both throws happen before any response field is set. throwStd throws a std::runtime_error,
    // whose message the handler adds to its log line. throwOther throws an int, which has no
    // message.
    bool throwStd = false;
    bool throwOther = false;
    // Points at a flag the test owns; the destructor sets it, so a test can see exactly when the
    // resource handler frees its host handler.
    bool* destroyed = nullptr;

    ~ScriptedHost() override {
        if (destroyed != nullptr) *destroyed = true;
    }
    // response.headers is indexed by name, so the order of insertion here (Z-Last first) does not
    // survive: the first test expects A-First before Z-Last.
    int handle(const LocalRequest&, LocalResponse& response) override {
        if (throwStd) throw std::runtime_error("disk on fire");
        if (throwOther) throw 42;
        response.mimeType = mimeType;
        response.headers["Z-Last"] = "z";
        response.headers["A-First"] = "a";
        // Copies by length, so the zero bytes in the chunking test's body come through.
        response.body.assign(body.begin(), body.end());
        return status;
    }
};

// The page of the application the requests come from, unless a test says
// otherwise.
constexpr const char* kAppPage = "http://content.test/v2/latest/index.html";

// The frame has an empty browser reference; the tests vary only its URL, which decides whether a
// request counts as coming from the application's page.
runtime::FrameRef frameAt(const std::string& url) {
    return std::make_shared<runtime::Frame>(std::weak_ptr<runtime::Browser>(), "main", url, true);
}

class ScriptedFactory : public AsyncSchemeHandlerFactory {
  public:
    // The application's pages are kAppPage and files below /home/u/webapp. The last test is served
    // from a file URL in that folder and refused from one under Downloads.
    ScriptedFactory() : AsyncSchemeHandlerFactory(AppPages(kAppPage, "/home/u/webapp")) {}
    std::function<void(ScriptedHost&)> script = [](ScriptedHost&) {};
    // Counts the host handlers made, so the refusal tests can prove that none was created.
    int made = 0;
    // Called only for requests that pass the page check; it applies the test's script to a fresh
    // host before handing the host over.
    std::unique_ptr<HostHandler> createHostHandler() override {
        ++made;
        auto host = std::make_unique<ScriptedHost>();
        script(*host);
        return host;
    }
};

class RecordingCallback : public runtime::Callback {
  public:
    // std::promise allows only one set_value, and a second Continue would throw std::future_error.
    // This is why processed makes a new callback for each request.
    void Continue() override { continued.set_value(); }
    void Cancel() override { ++cancels; }
    std::promise<void> continued;
    int cancels = 0;
};

class AsyncResourceHandlerTest : public ::testing::Test {
  protected:
    // Runs ProcessRequest and waits for the worker's Continue.
    std::shared_ptr<runtime::ResourceHandler> processed(
        const std::string& url = "http://h/images/a.jpg", const std::string& method = "GET",
        const std::string& page = kAppPage) {
        // Each call builds its own request, handler and callback, so looped tests share no state
        // between iterations.
        auto request = runtime::Request::Create();
        request->SetURL(url);
        request->SetMethod(method);
        // The first argument, the browser, is null; the frame carries the page the request comes
        // from.
        auto handler = factory->Create(nullptr, frameAt(page), "http", request);
        auto callback = std::make_shared<RecordingCallback>();
        auto continued = callback->continued.get_future();
        // Returns true even for refused pages: the refusal test also goes through here and waits
        // for Continue.
        EXPECT_TRUE(handler->ProcessRequest(request, callback));
        // Blocks until the worker calls Continue, so the host's answer exists before headersOf
        // asks for it.
        continued.wait();
        return handler;
    }

    // Length starts at -2 and redirect at "untouched", so a test can see whether
    // GetResponseHeaders wrote them. The first test checks that redirect is left alone.
    struct Headers {
        std::shared_ptr<runtime::Response> response = runtime::Response::Create();
        std::int64_t length = -2;
        std::string redirect = "untouched";
    };
    Headers headersOf(runtime::ResourceHandler& handler) {
        Headers headers;
        handler.GetResponseHeaders(headers.response, headers.length, headers.redirect);
        return headers;
    }

    // Declared before factory, so it is built first and destroyed last; it still captures anything
    // logged while the factory and its worker are torn down.
    LogCapture log;
    std::shared_ptr<ScriptedFactory> factory = std::make_shared<ScriptedFactory>();
};

TEST_F(AsyncResourceHandlerTest, HeadersCarryStatusTheFixedTextTypeAndHeaders) {
    // Whatever the status, the status text stays "Empty", and the host's type and headers pass
    // through. The length is 3, from the body "abc".
    for (const int status : {200, 206, 404, 500, 501}) {
        SCOPED_TRACE(status);
        factory->script = [status](ScriptedHost& host) {
            host.status = status;
            host.body = "abc";
        };
        auto handler = processed();
        const Headers headers = headersOf(*handler);
        EXPECT_EQ(headers.response->GetStatus(), status);
        EXPECT_EQ(headers.response->GetStatusText(), "Empty");
        EXPECT_EQ(headers.response->GetMimeType(), "image/png");
        runtime::HeaderMap map;
        headers.response->GetHeaderMap(map);
        EXPECT_EQ(map, (runtime::HeaderMap{{"A-First", "a"}, {"Z-Last", "z"}}));
        EXPECT_EQ(headers.length, 3);
        EXPECT_EQ(headers.redirect, "untouched");
    }
}

TEST_F(AsyncResourceHandlerTest, BodyIsHandedOverInChunksThenFalse) {
    std::string body(10000, '\0');
    // Byte i is i*7 truncated to char, so the body holds repeating values, zeros included; any
    // reordering or dropped chunk would show.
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
        received.append(buffer, static_cast<std::size_t>(read));
    }
    EXPECT_EQ(read, 0);
    // With a 4096-byte buffer, 10000 bytes split into 4096 + 4096 + 1808; the next call returns
    // false with read set to 0.
    EXPECT_EQ(chunks, (std::vector<int>{4096, 4096, 1808}));
    EXPECT_EQ(received, body);
    // Reading again after the end still returns false.
    EXPECT_FALSE(handler->ReadResponse(buffer, sizeof buffer, read, nullptr));
}

TEST_F(AsyncResourceHandlerTest, EmptyBodyReadsZeroOnceThenFalse) {
    factory->script = [](ScriptedHost& host) { host.status = 204; };
    auto handler = processed();
    EXPECT_EQ(headersOf(*handler).length, 0);
    char buffer[16];
    int read = -1;
    // An empty body still gets one true call that reads 0 bytes; only the call after it returns
    // false.
    EXPECT_TRUE(handler->ReadResponse(buffer, sizeof buffer, read, nullptr));
    EXPECT_EQ(read, 0);
    EXPECT_FALSE(handler->ReadResponse(buffer, sizeof buffer, read, nullptr));
    EXPECT_EQ(read, 0);
}

TEST_F(AsyncResourceHandlerTest, LogsEachStepWithMethodAndPath) {
    factory->script = [](ScriptedHost& host) { host.status = 404; };
    // The log shows the method and the path only; the host and the query "?x=1" are left out.
    auto handler = processed("http://filesystem/images/a.jpg?x=1", "GET");
    headersOf(*handler);
    handler->Cancel();
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "AsyncResourceHandler ProcessRequest: GET /images/a.jpg",
                  "AsyncResourceHandler GetResponseHeaders finished: GET /images/a.jpg "
                  "Status Code: 404",
                  "AsyncResourceHandler Cancel: GET /images/a.jpg",
              }));
}

TEST_F(AsyncResourceHandlerTest, AThrowingHostHandlerIsAnsweredFiveHundredWithAnEmptyBody) {
    // Both kinds of throw become a 500 with a text/plain type, no body and only the CORS header.
    // Only the std::exception adds its message to the log.
    for (const bool standard : {true, false}) {
        SCOPED_TRACE(standard);
        factory->script = [standard](ScriptedHost& host) {
            host.throwStd = standard;
            host.throwOther = !standard;
        };
        auto handler = processed("http://themes/x", "PUT");
        const Headers headers = headersOf(*handler);
        EXPECT_EQ(headers.response->GetStatus(), 500);
        EXPECT_EQ(headers.response->GetMimeType(), "text/plain");
        EXPECT_EQ(headers.length, 0);
        runtime::HeaderMap map;
        headers.response->GetHeaderMap(map);
        EXPECT_EQ(map, (runtime::HeaderMap{{"Access-Control-Allow-Origin", "*"}}));
    }
    EXPECT_TRUE(log.contains("AsyncResourceHandler handler failed: PUT /x: disk on fire"));
    EXPECT_TRUE(log.contains("AsyncResourceHandler handler failed: PUT /x"));
}

TEST_F(AsyncResourceHandlerTest, RequestAfterTheWorkerIsGoneIsRefused) {
    // The handler is created without a request and outlives the factory that made it.
    auto handler = factory->Create(nullptr, frameAt(kAppPage), "http", nullptr);
    factory.reset();  // takes the pool and its worker with it
    auto request = runtime::Request::Create();
    request->SetURL("http://themes/late");
    auto callback = std::make_shared<RecordingCallback>();
    // Refused at once, so no Continue is awaited; the log names the method and the path "/late".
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
    headersOf(*handler);  // the task has let go once its result is taken
    // Taking the headers does not free the host: it lives as long as the resource handler that
    // holds it.
    EXPECT_FALSE(destroyed);
    handler.reset();
    EXPECT_TRUE(destroyed);
}

TEST_F(AsyncResourceHandlerTest, CookiesAreAllowed) {
    // Cookie checks need no request; both directions are allowed.
    auto handler = factory->Create(nullptr, frameAt(kAppPage), "http", nullptr);
    runtime::Cookie cookie;
    cookie.name = "n";
    EXPECT_TRUE(handler->CanGetCookie(cookie));
    EXPECT_TRUE(handler->CanSetCookie(cookie));
}

// A page that is not the application's own (another origin in a frame or
// a pop-up, a file outside the app folder) never reaches the host: 403, no
// body, and no host handler made, so nothing is read or changed.
TEST_F(AsyncResourceHandlerTest, RequestsOfOtherPagesAreRefusedWithoutReachingTheHost) {
    // If a refused request reached a host, it would get this body, and the 403 test would see a
    // length above 0.
    factory->script = [](ScriptedHost& host) { host.body = "secret"; };
    // Covers another port, the same host over https, a file outside the app folder, about:blank
    // and an empty URL. Five pages times four methods makes 20 refusals.
    for (const std::string page : {"http://127.0.0.1:9999/evil.html", "https://content.test/",
                                   "file:///home/u/Downloads/evil.html", "about:blank", ""}) {
        SCOPED_TRACE(page);
        for (const char* method : {"GET", "POST", "DELETE", "OPTIONS"}) {
            // processed still waits for Continue, so a refusal also signals the callback.
            auto handler = processed("http://filesystem/art/a.jpg", method, page);
            const Headers headers = headersOf(*handler);
            EXPECT_EQ(headers.response->GetStatus(), 403);
            EXPECT_EQ(headers.length, 0);
            runtime::HeaderMap map;
            headers.response->GetHeaderMap(map);
            // Readable by the page, so it sees the refusal rather than a
            // network error.
            EXPECT_EQ(map, (runtime::HeaderMap{{"Access-Control-Allow-Origin", "*"}}));
        }
    }
    // A missing frame still yields a handler rather than null.
    EXPECT_NE(factory->Create(nullptr, nullptr, "http", nullptr), nullptr);  // no page at all
    // Stays 0 after all 20 refusals, so no host handler was ever built for them.
    EXPECT_EQ(factory->made, 0);
    EXPECT_TRUE(
        log.contains("Refused GET http://filesystem/art/a.jpg from a page that is not "
                     "the application's: http://127.0.0.1:9999/evil.html"));

    // A file URL inside /home/u/webapp is an application page; it is served, and made rises to 1.
    auto served =
        processed("http://filesystem/art/a.jpg", "GET", "file:///home/u/webapp/index.html");
    EXPECT_EQ(headersOf(*served).response->GetStatus(), 200);
    EXPECT_EQ(factory->made, 1);
}

// Every host answers HEAD as it answers GET, without the body.
TEST_F(AsyncResourceHandlerTest, HeadAnswersCarryTheHeadersOnly) {
    factory->script = [](ScriptedHost& host) { host.body = "abc"; };
    auto handler = processed("http://h/images/a.jpg", "HEAD");
    const Headers headers = headersOf(*handler);
    EXPECT_EQ(headers.response->GetStatus(), 200);
    EXPECT_EQ(headers.response->GetMimeType(), "image/png");
    // HEAD keeps the status and type but reports length 0; the host's three-byte body is dropped.
    EXPECT_EQ(headers.length, 0);
    char buffer[16];
    int read = -1;
    // As with an empty body: one true read of 0 bytes, then false.
    EXPECT_TRUE(handler->ReadResponse(buffer, sizeof buffer, read, nullptr));
    EXPECT_EQ(read, 0);
    EXPECT_FALSE(handler->ReadResponse(buffer, sizeof buffer, read, nullptr));
}

}  // namespace
}  // namespace quillora
