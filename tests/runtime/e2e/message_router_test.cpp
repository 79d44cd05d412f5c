// The message router end to end: cefQuery from a page reaches a handler on
// the browser side (UI thread), its answer reaches the page's callbacks, an
// unhandled query fails, and cefQueryCancel reaches OnQueryCanceled.
#include "runtime/message_router.h"
#include "runtime/threads.h"
#include "tests/runtime/e2e/runtime_fixture.h"

#include <algorithm>

namespace quillora::runtime::testing {
namespace {

// Render-process side of the router: the runtime asks it for its render handler, and it forwards
// each callback below to a renderer-side router so that page frames can use cefQuery.
class RouterRenderApp : public App, public RenderProcessHandler {
  public:
    RenderProcessHandler* GetRenderProcessHandler() override { return this; }
    // The renderer router is created here, before any frame context exists, because the context
    // callbacks below use it.
    void OnWebKitInitialized() override { router_ = MessageRouterRendererSide::Create({}); }
    void OnContextCreated(BrowserRef browser, FrameRef frame, V8ContextRef context) override {
        router_->OnContextCreated(browser, frame, context);
    }
    void OnContextReleased(BrowserRef browser, FrameRef frame, V8ContextRef context) override {
        router_->OnContextReleased(browser, frame, context);
    }
    bool OnProcessMessageReceived(BrowserRef browser, ProcessId source,
                                  ProcessMessageRef message) override {
        return router_->OnProcessMessageReceived(browser, source, message);
    }

  private:
    std::shared_ptr<MessageRouterRendererSide> router_;
};

// Answers "ping" with "pong", keeps "hold" open, records "report:..." texts.
class QueryHandler : public MessageRouterBrowserSide::Handler {
  public:
    // Runs on the UI thread for each page query. Returning false marks the query unhandled, which
    // the page sees as onFailure with -1 and kQueryNotHandledMessage. "hold" returns true without
    // answering, so it stays pending until cancelled.
    bool OnQuery(BrowserRef, FrameRef frame, std::int64_t, const std::string& request, bool,
                 std::shared_ptr<MessageRouterBrowserSide::Callback> callback) override {
        EXPECT_TRUE(CurrentlyOn(TID_UI));
        frameUrls.push_back(frame->GetURL());
        if (request == "ping") {
            callback->Success("pong");
        } else if (request.rfind("report:", 0) == 0) {
            // 7 is the length of "report:", so "report:ok:pong" is recorded as "ok:pong".
            reports.push_back(request.substr(7));
            callback->Success("");
        } else if (request != "hold") {
            return false;
        }
        return true;
    }
    // Counts cancels; the test waits for exactly one, from the page's first cefQueryCancel.
    void OnQueryCanceled(BrowserRef, FrameRef, std::int64_t) override { ++canceled; }

    std::vector<std::string> reports;
    std::vector<std::string> frameUrls;
    int canceled = 0;
};

class MessageRouterTest : public RuntimeFixture {
  protected:
    // Gives the render process the router app, so pages get cefQuery.
    std::shared_ptr<App> renderApp() override { return std::make_shared<RouterRenderApp>(); }
};

TEST_F(MessageRouterTest, QueriesAreAnsweredFailedAndCancelled) {
    auto router = MessageRouterBrowserSide::Create({});
    QueryHandler handler;
    router->AddHandler(&handler, false);
    // Renderer messages reach the client on the UI thread and go to the browser-side router; the
    // source is passed as PID_RENDERER, which the client has already checked.
    client_->onMessage = [&](BrowserRef browser, ProcessMessageRef message) {
        return router->OnProcessMessageReceived(browser, PID_RENDERER, message);
    };
    const std::string url = writePage("index.html", R"(<script>
      function report(text) { cefQuery({request: 'report:' + text}); }
      cefQuery({request: 'ping', onSuccess: function (r) { report('ok:' + r); },
                onFailure: function (c, m) { report('failed:' + c); }});
      cefQuery({request: 'nobody', onSuccess: function () { report('answered'); },
                onFailure: function (c, m) { report('unhandled:' + c + ':' + m); }});
      var id = cefQuery({request: 'hold'});
      report('cancel:' + cefQueryCancel(id) + ':' + cefQueryCancel(id));
      try { cefQuery(); } catch (e) { report('thrown:' + e.message); }
    </script>)");
    open(url);
    // Four reports are expected: ping's answer, the unhandled query's failure, the cancel results
    // and the thrown error.
    ASSERT_TRUE(runUntil([&] { return handler.reports.size() >= 4 && handler.canceled == 1; }));

    // Queries are answered in no fixed order, so the reports are sorted before comparing.
    std::sort(handler.reports.begin(), handler.reports.end());
    // The first cancel of the held query gives true and the second false, since the query is no
    // longer pending.
    EXPECT_EQ(handler.reports,
              (std::vector<std::string>{"cancel:true:false", "ok:pong",
                                        "thrown:Invalid arguments; expecting a single object",
                                        std::string("unhandled:-1:") + kQueryNotHandledMessage}));
    EXPECT_EQ(handler.frameUrls.at(0), url);
    // After the answers and the cancel, no query is left pending in the router.
    EXPECT_EQ(router->GetPendingCount(nullptr, nullptr), 0u);
    router->RemoveHandler(&handler);
}

}  // namespace
}  // namespace quillora::runtime::testing
