// The message router: pages call cefQuery({request, persistent, onSuccess,
// onFailure}) (it returns the request's id) and cefQueryCancel(id); handlers
// on the browser side answer each query with Success or Failure, which call
// back into the page. Queries travel as process messages (RouterMessage).
//
// The browser side is created, called and destroyed on the UI thread, the
// renderer side on the RENDERER thread; each is owned by whoever created it
// (the client, the render-process handler).
#pragma once

#include "runtime/browser.h"
#include "runtime/process_message.h"
#include "runtime/router_message.h"
#include "runtime/v8_context.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillora::runtime {

// The failure a query gets when no handler takes it, or when it is cancelled.
inline constexpr int kQueryNotHandledCode = -1;
inline constexpr const char* kQueryNotHandledMessage = "The query was not handled";

class MessageRouterBrowserSide : public std::enable_shared_from_this<MessageRouterBrowserSide> {
  public:
    // Answers one query; from the UI thread. A non-persistent query takes one
    // answer; a persistent one takes Success any number of times.
    class Callback {
      public:
        virtual ~Callback() = default;
        virtual void Success(const std::string& response) = 0;
        virtual void Failure(int errorCode, const std::string& errorMessage) = 0;
    };

    class Handler {
      public:
        virtual ~Handler() = default;
        // True takes the query (answer now or later through `callback`).
        virtual bool OnQuery(BrowserRef browser, FrameRef frame, std::int64_t queryId,
                             const std::string& request, bool persistent,
                             std::shared_ptr<Callback> callback) = 0;
        virtual void OnQueryCanceled(BrowserRef browser, FrameRef frame, std::int64_t queryId) {
            (void)browser, (void)frame, (void)queryId;
        }
    };

    static std::shared_ptr<MessageRouterBrowserSide> Create(const MessageRouterConfig& config);
    explicit MessageRouterBrowserSide(MessageRouterConfig config) : config_(std::move(config)) {}

    // The router does not own handlers; remove one before it goes.
    bool AddHandler(Handler* handler, bool first);
    bool RemoveHandler(Handler* handler);
    // Cancels the pending queries of a browser (all browsers when null).
    void CancelPending(BrowserRef browser, Handler* handler);
    std::size_t GetPendingCount(BrowserRef browser, Handler* handler) const;

    // What the client forwards:
    bool OnProcessMessageReceived(BrowserRef browser, ProcessId sourceProcess,
                                  ProcessMessageRef message);
    void OnBeforeBrowse(BrowserRef browser, FrameRef frame);
    void OnRenderProcessTerminated(BrowserRef browser);
    void OnBeforeClose(BrowserRef browser);

  private:
    struct Query {
        BrowserRef browser;
        FrameRef frame;
        std::int64_t context;
        std::int64_t request;
        bool persistent;
        Handler* handler;
    };
    class QueryCallback;

    void onQuery(BrowserRef browser, const RouterMessage& message);
    void answer(std::int64_t queryId, bool success, const std::string& response, int errorCode);
    void sendAnswer(const Query& query, bool success, const std::string& response, int errorCode);
    void cancel(std::int64_t queryId, bool tellPage);
    void cancelWhere(const std::function<bool(const Query&)>& matches, bool tellPage);

    MessageRouterConfig config_;
    std::vector<Handler*> handlers_;
    std::map<std::int64_t, Query> pending_;
    std::int64_t nextQuery_ = 1;
};

class MessageRouterRendererSide : public std::enable_shared_from_this<MessageRouterRendererSide> {
  public:
    static std::shared_ptr<MessageRouterRendererSide> Create(const MessageRouterConfig& config);
    explicit MessageRouterRendererSide(MessageRouterConfig config) : config_(std::move(config)) {}

    // Puts the two page functions on the context's global object.
    void OnContextCreated(BrowserRef browser, FrameRef frame, V8ContextRef context);
    void OnContextReleased(BrowserRef browser, FrameRef frame, V8ContextRef context);
    bool OnProcessMessageReceived(BrowserRef browser, ProcessId sourceProcess,
                                  ProcessMessageRef message);
    std::size_t GetPendingCount() const { return pending_.size(); }

  private:
    struct Request {
        V8ContextRef context;
        V8ValueRef onSuccess;
        V8ValueRef onFailure;
        bool persistent;
    };
    class PageFunctions;

    std::int64_t query(const V8ContextRef& context, const V8ValueRef& options);
    bool cancel(const V8ContextRef& context, std::int64_t requestId);
    void sendCancel(const BrowserRef& browser, std::int64_t contextId, std::int64_t requestId);

    MessageRouterConfig config_;
    std::map<std::pair<std::int64_t, std::int64_t>, Request> pending_;  // (context, request)
    std::int64_t nextRequest_ = 1;
};

}  // namespace quillora::runtime
