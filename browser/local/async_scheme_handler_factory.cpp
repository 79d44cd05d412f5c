/*
 * Chooses, for each request, the host handler that answers it. Frames showing one of the
 * application's pages get the subclass's handler, and all others get a handler that answers 403.
 * Either way the handler is wrapped in an AsyncResourceHandler that shares the factory's
 * one-thread pool, so refused requests are also answered through that worker.
 */
#include "browser/local/async_scheme_handler_factory.h"

#include "browser/local/async_resource_handler.h"
#include "common/app_log.h"
#include "runtime/browser.h"
#include "runtime/request.h"

namespace quillora {
namespace {

// Answers a request of a page that is not the application's own: 403 with
// no body, and nothing read or changed.
class RefusedHostHandler : public HostHandler {
  public:
    int handle(const LocalRequest& /*request*/, LocalResponse& response) override {
        startAnswer(response, "text/plain");
        return 403;
    }
};

}  // namespace

AsyncSchemeHandlerFactory::AsyncSchemeHandlerFactory(AppPages pages)
    : pages_(std::move(pages)), pool_(std::make_shared<ThreadPool>(1)) {
    // The factory is made on the UI thread; detaching lets the checker bind to the thread of the
    // first Create.
    ioThread_.detach();
}

std::shared_ptr<runtime::ResourceHandler> AsyncSchemeHandlerFactory::Create(
    std::shared_ptr<runtime::Browser> /*browser*/, std::shared_ptr<runtime::Frame> frame,
    const std::string& /*schemeName*/, std::shared_ptr<runtime::Request> request) {
    DCHECK_ON_THREAD(ioThread_);
    // A request with no frame is refused like a foreign page.
    if (!frame || !pages_.contains(frame->GetURL())) {
        appLog(LogLevel::Warning, "Refused {} {} from a page that is not the application's: {}",
               request ? request->GetMethod() : std::string(),
               request ? request->GetURL() : std::string(), frame ? frame->GetURL() : "no page");
        return std::make_shared<AsyncResourceHandler>(std::make_unique<RefusedHostHandler>(),
                                                      pool_);
    }
    return std::make_shared<AsyncResourceHandler>(createHostHandler(), pool_);
}

}  // namespace quillora
