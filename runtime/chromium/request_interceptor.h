// Requests to the hosts that have a scheme handler factory: Chromium pauses
// them (Fetch domain on the browser session, one URL pattern per registered
// host), they run through the factory's resource handler (ResourceExchange)
// and are answered with Fetch.fulfillRequest. A request whose factory makes
// no handler goes on to the network (Fetch.continueRequest); one the handler
// refuses fails as aborted. A request the page gives up reaches the handler's
// Cancel.
//
// Lives on the IO thread: made, called and destroyed there by the
// TargetManager, which owns it and routes the Fetch, Network and Page events
// to it. Destroying it abandons the open requests (their handlers' Cancel).
#pragma once

#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/browser.h"
#include "runtime/chromium/devtools_connection.h"
#include "runtime/resource_exchange.h"
#include "runtime/scheme_handler_registry.h"

namespace quillora::runtime {

class RequestInterceptor {
  public:
    // Where a paused request comes from, as far as the target manager knows.
    struct Origin {
        BrowserRef browser;  // null for requests of no browser of ours
        FrameRef frame;
        std::string sessionId;  // the frame's session: where its Network domain runs
    };

    RequestInterceptor(DevToolsConnection& connection, const SchemeHandlerRegistry& registry);
    ~RequestInterceptor();
    RequestInterceptor(const RequestInterceptor&) = delete;
    RequestInterceptor& operator=(const RequestInterceptor&) = delete;

    // The Fetch.enable patterns for the registered hosts ("http://themes/*").
    nlohmann::json patterns() const;

    // Fetch.requestPaused for a registered host.
    void onPaused(const nlohmann::json& params, Origin origin);
    // Network.requestWillBeSent: which document (loader) a request is of.
    // It may come before or after the pause.
    void onRequestSent(const std::string& networkId, const std::string& loaderId,
                       const std::string& url);
    // Network.loadingFinished or loadingFailed; with "canceled" the page
    // gave the request up.
    void onLoadingEnded(const std::string& networkId, bool canceled);
    // The frame committed the document of `loaderId`: the requests of its
    // earlier documents are abandoned.
    void onDocumentCommitted(const std::string& frameId, const std::string& loaderId);
    // The frame, or the whole browser, went away.
    void onFrameGone(const std::string& frameId);
    void onBrowserGone(int browserId);

    // Requests paused and not answered yet (for tests and diagnostics).
    std::size_t openCount() const { return open_.size(); }

  private:
    class FulfillSink;
    struct Open {
        std::string networkId;
        std::string frameId;
        std::string loaderId;  // empty until known
        int browserId = 0;
        std::shared_ptr<ResourceExchange> exchange;  // null while the upload is fetched
    };

    void start(const std::string& requestId, std::shared_ptr<Request> request, Origin origin);
    void fetchUpload(const std::string& requestId, std::shared_ptr<Request> request, Origin origin);
    // The page gave up on these requests.
    template <typename Match>
    void cancelWhere(Match match);
    void closed(const std::string& requestId) { open_.erase(requestId); }

    DevToolsConnection& connection_;
    const SchemeHandlerRegistry& registry_;
    std::map<std::string, Open> open_;  // by Fetch's request id
    // Loaders of requests to our hosts announced before their pause.
    std::map<std::string, std::string> earlyLoaders_;  // network id to loader id
};

}  // namespace quillora::runtime
