#include "runtime/message_router.h"

#include "runtime/threads.h"

#include <algorithm>

namespace quillora::runtime {
// ---- Browser side ----

class MessageRouterBrowserSide::QueryCallback : public Callback {
  public:
    QueryCallback(std::weak_ptr<MessageRouterBrowserSide> router, std::int64_t queryId)
        : router_(std::move(router)), queryId_(queryId) {}
    void Success(const std::string& response) override { send(true, response, 0); }
    void Failure(int errorCode, const std::string& errorMessage) override {
        send(false, errorMessage, errorCode);
    }

  private:
    void send(bool success, const std::string& response, int errorCode) {
        if (!CurrentlyOn(TID_UI)) {
            PostTask(TID_UI, [self = *this, success, response, errorCode]() mutable {
                self.send(success, response, errorCode);
            });
            return;
        }
        if (auto router = router_.lock()) router->answer(queryId_, success, response, errorCode);
    }

    std::weak_ptr<MessageRouterBrowserSide> router_;
    std::int64_t queryId_;
};

std::shared_ptr<MessageRouterBrowserSide> MessageRouterBrowserSide::Create(
    const MessageRouterConfig& config) {
    return std::make_shared<MessageRouterBrowserSide>(config);
}

bool MessageRouterBrowserSide::AddHandler(Handler* handler, bool first) {
    if (handler == nullptr ||
        std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end())
        return false;
    handlers_.insert(first ? handlers_.begin() : handlers_.end(), handler);
    return true;
}

bool MessageRouterBrowserSide::RemoveHandler(Handler* handler) {
    auto found = std::find(handlers_.begin(), handlers_.end(), handler);
    if (found == handlers_.end()) return false;
    cancelWhere([handler](const Query& query) { return query.handler == handler; }, true);
    handlers_.erase(found);
    return true;
}

void MessageRouterBrowserSide::CancelPending(BrowserRef browser, Handler* handler) {
    cancelWhere(
        [&](const Query& query) {
            return (!browser || query.browser->IsSame(browser)) &&
                   (handler == nullptr || query.handler == handler);
        },
        true);
}

std::size_t MessageRouterBrowserSide::GetPendingCount(BrowserRef browser, Handler* handler) const {
    return static_cast<std::size_t>(
        std::count_if(pending_.begin(), pending_.end(), [&](const auto& entry) {
            const Query& query = entry.second;
            return (!browser || query.browser->IsSame(browser)) &&
                   (handler == nullptr || query.handler == handler);
        }));
}

bool MessageRouterBrowserSide::OnProcessMessageReceived(BrowserRef browser, ProcessId,
                                                        ProcessMessageRef message) {
    if (!isRouterMessage(config_, *message)) return false;
    const std::optional<RouterMessage> decoded = decodeRouterMessage(config_, *message);
    if (!decoded) return true;  // ours, but not from our render side: dropped
    if (decoded->kind == RouterMessage::Kind::Cancel) {
        cancelWhere(
            [&](const Query& query) {
                return query.browser->IsSame(browser) && query.context == decoded->contextId &&
                       query.request == decoded->requestId;
            },
            false);
    } else if (decoded->kind == RouterMessage::Kind::Query) {
        onQuery(browser, *decoded);
    }
    return true;
}

void MessageRouterBrowserSide::onQuery(BrowserRef browser, const RouterMessage& message) {
    FrameRef frame = browser->GetFrame(message.frameId);
    if (!frame || frame->GetURL() != message.frameUrl) {
        frame =
            std::make_shared<Frame>(browser, message.frameId, message.frameUrl, message.mainFrame);
    }
    const std::int64_t queryId = nextQuery_++;
    pending_[queryId] = {browser, frame, message.contextId, message.requestId, message.persistent,
                         nullptr};
    auto callback = std::make_shared<QueryCallback>(weak_from_this(), queryId);
    for (Handler* handler : std::vector<Handler*>(handlers_)) {
        auto found = pending_.find(queryId);
        if (found == pending_.end()) return;  // answered and gone already
        found->second.handler = handler;
        if (handler->OnQuery(browser, frame, queryId, message.request, message.persistent,
                             callback)) {
            return;
        }
    }
    answer(queryId, false, kQueryNotHandledMessage, kQueryNotHandledCode);
}

void MessageRouterBrowserSide::OnBeforeBrowse(BrowserRef browser, FrameRef frame) {
    // A navigating frame's queries can no longer be answered.
    cancelWhere(
        [&](const Query& query) {
            return query.browser->IsSame(browser) &&
                   (frame->IsMain() || query.frame->GetIdentifier() == frame->GetIdentifier());
        },
        false);
}

void MessageRouterBrowserSide::OnRenderProcessTerminated(BrowserRef browser) {
    cancelWhere([&](const Query& query) { return query.browser->IsSame(browser); }, false);
}

void MessageRouterBrowserSide::OnBeforeClose(BrowserRef browser) {
    OnRenderProcessTerminated(browser);
}

void MessageRouterBrowserSide::answer(std::int64_t queryId, bool success,
                                      const std::string& response, int errorCode) {
    auto found = pending_.find(queryId);
    if (found == pending_.end()) return;
    const Query query = found->second;
    if (!success || !query.persistent) pending_.erase(found);
    sendAnswer(query, success, response, errorCode);
}

void MessageRouterBrowserSide::sendAnswer(const Query& query, bool success,
                                          const std::string& response, int errorCode) {
    RouterMessage answer;
    answer.kind = RouterMessage::Kind::Answer;
    answer.contextId = query.context;
    answer.requestId = query.request;
    answer.success = success;
    answer.response = response;
    answer.errorCode = errorCode;
    query.browser->SendProcessMessage(PID_RENDERER, encodeRouterMessage(config_, answer));
}

void MessageRouterBrowserSide::cancelWhere(const std::function<bool(const Query&)>& matches,
                                           bool tellPage) {
    std::vector<std::int64_t> ids;
    for (const auto& [id, query] : pending_) {
        if (matches(query)) ids.push_back(id);
    }
    for (auto id : ids) cancel(id, tellPage);
}

void MessageRouterBrowserSide::cancel(std::int64_t queryId, bool tellPage) {
    auto found = pending_.find(queryId);
    if (found == pending_.end()) return;
    const Query query = found->second;
    pending_.erase(found);
    if (tellPage) sendAnswer(query, false, "The query has been canceled", kQueryNotHandledCode);
    if (query.handler != nullptr)
        query.handler->OnQueryCanceled(query.browser, query.frame, queryId);
}

// ---- Renderer side ----

class MessageRouterRendererSide::PageFunctions : public V8Handler {
  public:
    PageFunctions(std::weak_ptr<MessageRouterRendererSide> router, MessageRouterConfig config)
        : router_(std::move(router)), config_(std::move(config)) {}

    bool Execute(const std::string& name, V8ValueRef, const V8ValueList& arguments,
                 V8ValueRef& retval, std::string& exception) override {
        auto router = router_.lock();
        V8ContextRef context = V8Context::GetCurrentContext();
        if (!router || !context) return false;
        if (name == config_.js_query_function) {
            if (arguments.size() != 1 || !arguments[0]->IsObject()) {
                exception = "Invalid arguments; expecting a single object";
                return true;
            }
            const std::int64_t id = router->query(context, arguments[0]);
            if (id == 0) {
                exception =
                    "Invalid arguments; object member 'request' is required and must have type "
                    "string";
                return true;
            }
            retval = queryIdForPage(id);
            return true;
        }
        if (name == config_.js_cancel_function) {
            const std::optional<std::int64_t> id =
                arguments.size() == 1 ? queryIdFromPage(arguments[0]) : std::nullopt;
            if (!id) {
                exception = "Invalid arguments; expecting a single integer";
                return true;
            }
            retval = V8Value::CreateBool(router->cancel(context, *id));
            return true;
        }
        return false;
    }

  private:
    std::weak_ptr<MessageRouterRendererSide> router_;
    MessageRouterConfig config_;
};

std::shared_ptr<MessageRouterRendererSide> MessageRouterRendererSide::Create(
    const MessageRouterConfig& config) {
    return std::make_shared<MessageRouterRendererSide>(config);
}

void MessageRouterRendererSide::OnContextCreated(BrowserRef, FrameRef, V8ContextRef context) {
    auto handler = std::make_shared<PageFunctions>(weak_from_this(), config_);
    for (const auto& name : {config_.js_query_function, config_.js_cancel_function}) {
        context->GetGlobal()->SetValue(name, V8Value::CreateFunction(name, handler),
                                       V8_PROPERTY_ATTRIBUTE_READONLY);
    }
}

void MessageRouterRendererSide::OnContextReleased(BrowserRef browser, FrameRef,
                                                  V8ContextRef context) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->first.first != context->id()) {
            ++it;
            continue;
        }
        sendCancel(browser, it->first.first, it->first.second);
        it = pending_.erase(it);
    }
}

bool MessageRouterRendererSide::OnProcessMessageReceived(BrowserRef, ProcessId,
                                                         ProcessMessageRef message) {
    if (!isRouterMessage(config_, *message)) return false;
    const std::optional<RouterMessage> answer = decodeRouterMessage(config_, *message);
    if (!answer || answer->kind != RouterMessage::Kind::Answer) return true;
    auto found = pending_.find({answer->contextId, answer->requestId});
    if (found == pending_.end()) return true;
    const Request request = found->second;
    if (!answer->success || !request.persistent) pending_.erase(found);
    if (answer->success && request.onSuccess) {
        request.onSuccess->ExecuteFunction(nullptr, {V8Value::CreateString(answer->response)});
    } else if (!answer->success && request.onFailure) {
        request.onFailure->ExecuteFunction(nullptr, {V8Value::CreateInt(answer->errorCode),
                                                     V8Value::CreateString(answer->response)});
    }
    return true;
}

std::int64_t MessageRouterRendererSide::query(const V8ContextRef& context,
                                              const V8ValueRef& options) {
    V8ValueRef request = options->GetValue("request");
    if (!request || !request->IsString()) return 0;
    V8ValueRef persistent = options->GetValue("persistent");
    V8ValueRef onSuccess = options->GetValue("onSuccess");
    V8ValueRef onFailure = options->GetValue("onFailure");
    const std::int64_t id = nextRequest_++;
    pending_[{context->id(), id}] = {context,
                                     onSuccess && onSuccess->IsFunction() ? onSuccess : nullptr,
                                     onFailure && onFailure->IsFunction() ? onFailure : nullptr,
                                     persistent && persistent->GetBoolValue()};
    RouterMessage message;
    message.kind = RouterMessage::Kind::Query;
    message.contextId = context->id();
    message.requestId = id;
    message.frameId = context->GetFrame()->GetIdentifier();
    message.frameUrl = context->GetFrame()->GetURL();
    message.mainFrame = context->GetFrame()->IsMain();
    message.request = request->GetStringValue();
    message.persistent = persistent && persistent->GetBoolValue();
    context->GetBrowser()->SendProcessMessage(PID_BROWSER, encodeRouterMessage(config_, message));
    return id;
}

bool MessageRouterRendererSide::cancel(const V8ContextRef& context, std::int64_t requestId) {
    auto found = pending_.find({context->id(), requestId});
    if (found == pending_.end()) return false;
    pending_.erase(found);
    sendCancel(context->GetBrowser(), context->id(), requestId);
    return true;
}

void MessageRouterRendererSide::sendCancel(const BrowserRef& browser, std::int64_t contextId,
                                           std::int64_t requestId) {
    RouterMessage message;
    message.kind = RouterMessage::Kind::Cancel;
    message.contextId = contextId;
    message.requestId = requestId;
    browser->SendProcessMessage(PID_BROWSER, encodeRouterMessage(config_, message));
}

}  // namespace quillora::runtime
