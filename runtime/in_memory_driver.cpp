#include "runtime/in_memory_driver.h"

#include "runtime/url_parts.h"

namespace quillora::runtime {

struct InMemoryDriver::Exchange {
    std::uint64_t id = 0;
    std::shared_ptr<ResourceHandler> handler;
    std::shared_ptr<Callback> callback;
    std::promise<DriverReply> promise;
    DriverReply reply;
    bool headersRead = false;
    bool finished = false;
};

// Continue hops back to the IO thread; once the driver or the exchange is
// gone, calls change nothing.
class InMemoryDriver::ContinueCallback final : public Callback {
public:
    ContinueCallback(InMemoryDriver& driver, std::weak_ptr<Exchange> exchange)
        : driver_(driver), poster_(driver.ioThread_->poster()), exchange_(std::move(exchange)) {}

    void Continue() override {
        postTo(poster_, [driver = &driver_, weak = exchange_] {
            if (auto exchange = weak.lock()) driver->resume(exchange);
        });
    }

    void Cancel() override {
        postTo(poster_, [driver = &driver_, weak = exchange_] {
            if (auto exchange = weak.lock()) driver->abort(exchange, DriverReply::Outcome::Cancelled);
        });
    }

private:
    InMemoryDriver& driver_;
    std::weak_ptr<TaskQueue> poster_;
    std::weak_ptr<Exchange> exchange_;
};

InMemoryDriver::InMemoryDriver(const SchemeHandlerRegistry& registry)
    : InMemoryDriver(registry, Options{}) {}

InMemoryDriver::InMemoryDriver(const SchemeHandlerRegistry& registry, Options options)
    : registry_(registry), options_(options), ioThread_(std::make_unique<TaskThread>()) {}

InMemoryDriver::~InMemoryDriver() {
    ioThread_->PostTask([this] {
        while (!open_.empty()) abort(open_.begin()->second, DriverReply::Outcome::Abandoned);
    });
    ioThread_.reset();
}

InMemoryDriver::Pending InMemoryDriver::send(std::shared_ptr<Request> request) {
    Pending pending;
    pending.id = nextId_++;
    std::promise<DriverReply> promise;
    pending.reply = promise.get_future();
    ioThread_->PostTask([this, id = pending.id, request = std::move(request),
                         promise = std::make_shared<std::promise<DriverReply>>(
                             std::move(promise))]() mutable {
        start(id, std::move(request), std::move(*promise));
    });
    return pending;
}

void InMemoryDriver::cancel(std::uint64_t id) {
    ioThread_->PostTask([this, id] {
        const auto found = open_.find(id);
        if (found != open_.end()) abort(found->second, DriverReply::Outcome::Cancelled);
    });
}

DriverReply InMemoryDriver::fetch(const std::string& method, const std::string& url,
                                  const HeaderMap& headers, const std::string& body) {
    auto request = Request::Create();
    request->SetURL(url);
    request->SetMethod(method);
    request->SetHeaderMap(headers);
    if (!body.empty()) {
        auto element = PostDataElement::Create();
        element->SetToBytes(body.size(), body.data());
        auto postData = PostData::Create();
        postData->AddElement(element);
        request->SetPostData(postData);
    }
    return send(request).reply.get();
}

void InMemoryDriver::start(std::uint64_t id, std::shared_ptr<Request> request,
                           std::promise<DriverReply> promise) {
    auto exchange = std::make_shared<Exchange>();
    exchange->id = id;
    exchange->promise = std::move(promise);
    open_[id] = exchange;

    UrlParts parts;
    ParseURL(request->GetURL(), parts);
    if (auto factory = registry_.FactoryFor(parts.scheme, parts.host)) {
        exchange->handler = factory->Create(nullptr, nullptr, parts.scheme, request);
    }
    if (!exchange->handler) return finish(exchange, DriverReply::Outcome::NoHandler);
    exchange->callback = std::make_shared<ContinueCallback>(*this, exchange);
    if (!exchange->handler->ProcessRequest(request, exchange->callback)) {
        finish(exchange, DriverReply::Outcome::Refused);
    }
}

void InMemoryDriver::resume(const std::shared_ptr<Exchange>& exchange) {
    if (exchange->finished) return;
    if (!exchange->headersRead) {
        exchange->headersRead = true;
        auto response = Response::Create();
        DriverReply& reply = exchange->reply;
        exchange->handler->GetResponseHeaders(response, reply.announcedLength, reply.redirectUrl);
        reply.status = response->GetStatus();
        reply.statusText = response->GetStatusText();
        reply.mimeType = response->GetMimeType();
        response->GetHeaderMap(reply.headers);
        if (reply.announcedLength == 0 || !reply.redirectUrl.empty()) {
            return finish(exchange, DriverReply::Outcome::Answered);
        }
        // Room for the body and one more buffer: the last read, which ends
        // the body, must not move what is in already.
        if (reply.announcedLength > 0) {
            reply.body.reserve(static_cast<std::size_t>(reply.announcedLength) +
                               static_cast<std::size_t>(options_.readBufferSize));
        }
    }
    readBody(exchange);
}

void InMemoryDriver::readBody(const std::shared_ptr<Exchange>& exchange) {
    DriverReply& reply = exchange->reply;
    const auto chunk = static_cast<std::size_t>(options_.readBufferSize);
    for (;;) {
        const std::size_t offset = reply.body.size();
        reply.body.resize(offset + chunk);
        int bytesRead = 0;
        ++reply.readCalls;
        const bool more = exchange->handler->ReadResponse(
            reply.body.data() + offset, options_.readBufferSize, bytesRead, exchange->callback);
        reply.body.resize(offset + (more ? static_cast<std::size_t>(bytesRead) : 0));
        if (!more) return finish(exchange, DriverReply::Outcome::Answered);
        reply.readSizes.push_back(bytesRead);
        // Nothing yet: the handler calls Continue when more is ready.
        if (bytesRead == 0) return;
    }
}

void InMemoryDriver::abort(const std::shared_ptr<Exchange>& exchange,
                           DriverReply::Outcome outcome) {
    if (exchange->finished) return;
    if (exchange->handler) exchange->handler->Cancel();
    finish(exchange, outcome);
}

void InMemoryDriver::finish(const std::shared_ptr<Exchange>& exchange,
                            DriverReply::Outcome outcome) {
    if (exchange->finished) return;
    exchange->finished = true;
    exchange->reply.outcome = outcome;
    exchange->promise.set_value(std::move(exchange->reply));
    open_.erase(exchange->id);
}

}  // namespace quillora::runtime
