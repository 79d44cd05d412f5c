/*
 * Drives one request through a resource handler. start finds the factory by the URL's scheme and
 * host, creates the handler and calls ProcessRequest. The handler's Continue posts resume, which
 * reads the headers once and then loops over ReadResponse into sink buffers. Every path ends in
 * finish, which runs at most once: it drops the callback and handler, then tells the sink the
 * outcome. cancel and resume do nothing after that.
 */
#include "runtime/resource_exchange.h"

#include <algorithm>

#include "runtime/scheme_handler_factory.h"
#include "runtime/url_parts.h"

namespace quillora::runtime {

// The handler may call back from any thread and after the request ended: it
// posts to the exchange's thread and finds the exchange gone or finished.
class ResourceExchange::HandlerCallback final : public Callback {
  public:
    HandlerCallback(Post post, std::weak_ptr<ResourceExchange> exchange)
        : post_(std::move(post)), exchange_(std::move(exchange)) {}

    void Continue() override {
        // The weak pointer lets a late Continue find the exchange gone rather than keep it alive.
        post_([weak = exchange_] {
            if (auto exchange = weak.lock()) exchange->resume();
        });
    }

    void Cancel() override {
        post_([weak = exchange_] {
            if (auto exchange = weak.lock()) exchange->cancel();
        });
    }

  private:
    const Post post_;
    const std::weak_ptr<ResourceExchange> exchange_;
};

ResourceExchange::ResourceExchange(std::unique_ptr<ExchangeSink> sink, Post post,
                                   int readBufferSize)
    : sink_(std::move(sink)),
      post_(std::move(post)),
      readBufferSize_(std::max(readBufferSize, 1)) {}

std::shared_ptr<ResourceExchange> ResourceExchange::start(const SchemeHandlerRegistry& registry,
                                                          std::shared_ptr<Request> request,
                                                          Source source,
                                                          std::unique_ptr<ExchangeSink> sink,
                                                          Post post, int readBufferSize) {
    auto exchange =
        std::make_shared<ResourceExchange>(std::move(sink), std::move(post), readBufferSize);
    UrlParts parts;
    ParseURL(request->GetURL(), parts);
    if (auto factory = registry.FactoryFor(parts.scheme, parts.host)) {
        exchange->handler_ = factory->Create(source.browser, source.frame, parts.scheme, request);
    }
    if (!exchange->handler_) {
        exchange->finish(ExchangeOutcome::NoHandler);
        return exchange;
    }
    // The callback holds the exchange only weakly, so a handler that keeps the callback does not
    // keep the exchange alive.
    exchange->callback_ = std::make_shared<HandlerCallback>(exchange->post_, exchange);
    if (!exchange->handler_->ProcessRequest(request, exchange->callback_)) {
        exchange->finish(ExchangeOutcome::Refused);
    }
    return exchange;
}

void ResourceExchange::cancel(ExchangeOutcome outcome) {
    DCHECK_ON_THREAD(ioThread_);
    if (finished_) return;
    if (handler_) handler_->Cancel();
    finish(outcome);
}

void ResourceExchange::resume() {
    DCHECK_ON_THREAD(ioThread_);
    if (finished_) return;
    // Only the first Continue reads the headers; later ones go straight back to the body loop.
    if (!headersRead_) {
        headersRead_ = true;
        auto response = Response::Create();
        std::int64_t length = -1;
        std::string redirectUrl;
        handler_->GetResponseHeaders(response, length, redirectUrl);
        sink_->headers(*response, length, redirectUrl);
        // Nothing to read: the runtime does not ask an empty body for bytes.
        if (length == 0 || !redirectUrl.empty()) return finish(ExchangeOutcome::Answered);
    }
    readBody();
}

void ResourceExchange::readBody() {
    DCHECK_ON_THREAD(ioThread_);
    const auto chunk = static_cast<std::size_t>(readBufferSize_);
    for (;;) {
        void* buffer = sink_->bodyBuffer(chunk);
        int bytesRead = 0;
        const bool more = handler_->ReadResponse(buffer, readBufferSize_, bytesRead, callback_);
        // A negative bytesRead counts as 0, and one above the buffer size is cut down to it; when
        // `more` is false the count is 0 whatever bytesRead says.
        const std::size_t count =
            more ? std::clamp<std::size_t>(static_cast<std::size_t>(std::max(bytesRead, 0)), 0,
                                           chunk)
                 : 0;
        sink_->bodyRead(count, more);
        if (!more) return finish(ExchangeOutcome::Answered);
        // Nothing yet: the handler calls Continue when more is ready.
        if (count == 0) return;
    }
}

void ResourceExchange::finish(ExchangeOutcome outcome) {
    DCHECK_ON_THREAD(ioThread_);
    if (finished_) return;
    finished_ = true;
    // The sink may make the owner let go of this exchange.
    const auto self = shared_from_this();
    callback_.reset();
    // The handler goes with the request, as the runtime releases it then.
    auto handler = std::move(handler_);
    sink_->finished(outcome);
}

}  // namespace quillora::runtime
