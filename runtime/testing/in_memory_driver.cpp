/*
 * send posts start to the IO thread, which builds a ReplySink holding the reply's promise and
 * hands it to a ResourceExchange; the sink fills a DriverReply from the header and body calls and
 * fulfils the promise when the exchange ends. Exchanges still running wait in open_, which cancel
 * and the destructor reach only through tasks posted to the IO thread.
 */
#include "runtime/testing/in_memory_driver.h"

#include "runtime/browser.h"

namespace quillora::runtime {

// Collects the answer into the reply and hands it over when the exchange
// ends; the body is read straight into the reply.
class InMemoryDriver::ReplySink final : public ExchangeSink {
  public:
    ReplySink(InMemoryDriver& driver, std::uint64_t id, std::promise<DriverReply> promise)
        : driver_(driver), id_(id), promise_(std::move(promise)) {}

    void headers(const Response& response, std::int64_t length,
                 const std::string& redirectUrl) override {
        reply_.status = response.GetStatus();
        reply_.statusText = response.GetStatusText();
        reply_.mimeType = response.GetMimeType();
        response.GetHeaderMap(reply_.headers);
        reply_.announcedLength = length;
        reply_.redirectUrl = redirectUrl;
        // Room for the body and one more buffer: the last read, which ends
        // the body, must not move what is in already.
        if (length > 0) {
            reply_.body.reserve(static_cast<std::size_t>(length) +
                                static_cast<std::size_t>(driver_.options_.readBufferSize));
        }
    }

    // Grows the body by `size` and hands out its new tail for the handler to write into; bodyRead
    // then trims to what was read: 10 bytes in, size 4096, count 100 gives 4106, then 110 bytes.
    void* bodyBuffer(std::size_t size) override {
        ++reply_.readCalls;
        offset_ = reply_.body.size();
        reply_.body.resize(offset_ + size);
        return reply_.body.data() + offset_;
    }

    void bodyRead(std::size_t count, bool more) override {
        reply_.body.resize(offset_ + count);
        // readSizes records only reads that report more to come, while readCalls counts every
        // buffer request.
        if (more) reply_.readSizes.push_back(static_cast<int>(count));
    }

    void finished(ExchangeOutcome outcome) override {
        reply_.outcome = outcome;
        promise_.set_value(std::move(reply_));
        driver_.open_.erase(id_);
    }

  private:
    InMemoryDriver& driver_;
    const std::uint64_t id_;
    std::promise<DriverReply> promise_;
    DriverReply reply_;
    std::size_t offset_ = 0;
};

InMemoryDriver::InMemoryDriver(const SchemeHandlerRegistry& registry)
    : InMemoryDriver(registry, Options{}) {}

InMemoryDriver::InMemoryDriver(const SchemeHandlerRegistry& registry, Options options)
    : registry_(registry), options_(options), ioThread_(std::make_unique<TaskThread>()) {}

InMemoryDriver::~InMemoryDriver() {
    ioThread_->PostTask([this] {
        while (!open_.empty()) {
            // Copied out so the exchange stays alive while cancel makes it finish and its sink
            // erases this very entry; the loop relies on each cancel removing its entry.
            const auto exchange = open_.begin()->second;
            exchange->cancel(ExchangeOutcome::Abandoned);
        }
    });
    // Runs the cancel task queued above before the thread ends, while open_ still exists.
    ioThread_.reset();
}

InMemoryDriver::Pending InMemoryDriver::send(std::shared_ptr<Request> request) {
    Pending pending;
    // Atomic, so sends from several threads get distinct ids, starting at 1.
    pending.id = nextId_++;
    std::promise<DriverReply> promise;
    pending.reply = promise.get_future();
    ioThread_->PostTask(
        [this, id = pending.id, request = std::move(request),
         promise = std::make_shared<std::promise<DriverReply>>(std::move(promise))]() mutable {
            start(id, std::move(request), std::move(*promise));
        });
    return pending;
}

void InMemoryDriver::cancel(std::uint64_t id) {
    ioThread_->PostTask([this, id] {
        // Tasks run in posting order, so a cancel made after send finds the entry start stored,
        // unless the exchange has finished already.
        const auto found = open_.find(id);
        if (found == open_.end()) return;
        const auto exchange = found->second;
        exchange->cancel(ExchangeOutcome::Cancelled);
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
    // Blocks until the IO thread answers, so fetch must not be called on that thread.
    return send(request).reply.get();
}

void InMemoryDriver::start(std::uint64_t id, std::shared_ptr<Request> request,
                           std::promise<DriverReply> promise) {
    auto sink = std::make_unique<ReplySink>(*this, id, std::move(promise));
    // The exchange posts through a weak reference, so its later posts fail instead of reaching a
    // queue that is gone.
    auto post = [poster = ioThread_->poster()](std::function<void()> task) {
        return postTo(poster, std::move(task));
    };
    ResourceExchange::Source source;
    if (!options_.frameUrl.empty()) {
        source.frame =
            std::make_shared<Frame>(std::weak_ptr<Browser>(), "main", options_.frameUrl, true);
    }
    auto exchange =
        ResourceExchange::start(registry_, std::move(request), std::move(source), std::move(sink),
                                std::move(post), options_.readBufferSize);
    // An exchange that finished inside start is not kept; its sink's erase found nothing to
    // remove.
    if (!exchange->finished()) open_[id] = exchange;
}

}  // namespace quillora::runtime
