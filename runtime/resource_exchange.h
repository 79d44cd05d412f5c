// One request driven through the resource handler of the factory registered
// for its scheme and host, in the order the runtime promises handlers:
// Create, ProcessRequest, (Continue) GetResponseHeaders, ReadResponse until
// it answers false (waiting for Continue whenever it answers "later"), and
// Cancel when the page gives up first. What comes out goes to a sink.
//
// The runtime's request interceptor (answers to Chromium) and the in-memory
// driver (answers to tests) both run their requests through this class, so
// handlers see the same sequence from both.
//
// Lives on one thread, the owner's IO thread: start, cancel and every sink
// call happen there; the handler's callback may be called from any thread and
// posts back through `post`. Owned by its owner (shared_ptr) until the sink
// has been told the outcome; callbacks only hold weak references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/thread_checker.h"
#include "runtime/callback.h"
#include "runtime/resource_handler.h"
#include "runtime/scheme_handler_factory.h"
#include "runtime/scheme_handler_registry.h"

namespace quillora::runtime {

enum class ExchangeOutcome {
    Answered,   // headers and body were read
    NoHandler,  // no factory, or the factory made no handler
    Refused,    // ProcessRequest answered false
    Cancelled,  // the page (or the handler's callback) gave up first
    Abandoned,  // the owner went away first
};

// Where the answer goes. Called on the exchange's thread.
class ExchangeSink {
  public:
    virtual ~ExchangeSink() = default;

    virtual void headers(const Response& response, std::int64_t length,
                         const std::string& redirectUrl) = 0;
    // Room for `size` bytes that the next ReadResponse writes to.
    virtual void* bodyBuffer(std::size_t size) = 0;
    // What that ReadResponse gave: `count` bytes when `more`, else the end.
    virtual void bodyRead(std::size_t count, bool more) = 0;
    // Exactly once, last.
    virtual void finished(ExchangeOutcome outcome) = 0;
};

class ResourceExchange : public std::enable_shared_from_this<ResourceExchange> {
  public:
    using Post = std::function<bool(std::function<void()>)>;

    struct Source {
        std::shared_ptr<Browser> browser;
        std::shared_ptr<Frame> frame;
    };

    // Creates the handler and calls ProcessRequest. The outcome may already
    // be final when this returns (no handler, refused).
    static std::shared_ptr<ResourceExchange> start(const SchemeHandlerRegistry& registry,
                                                   std::shared_ptr<Request> request, Source source,
                                                   std::unique_ptr<ExchangeSink> sink, Post post,
                                                   int readBufferSize);

    // The page abandons the request: the handler's Cancel, then the outcome.
    // Nothing happens once the outcome is known.
    void cancel(ExchangeOutcome outcome = ExchangeOutcome::Cancelled);
    bool finished() const { return finished_; }

    ResourceExchange(std::unique_ptr<ExchangeSink> sink, Post post, int readBufferSize);

  private:
    class HandlerCallback;

    void resume();
    void readBody();
    void finish(ExchangeOutcome outcome);

    std::unique_ptr<ExchangeSink> sink_;
    const Post post_;
    const int readBufferSize_;
    std::shared_ptr<ResourceHandler> handler_;
    std::shared_ptr<Callback> callback_;
    bool headersRead_ = false;
    bool finished_ = false;
    // The owner's IO thread, which calls start (and so makes the exchange).
    platform::ThreadChecker ioThread_;
};

}  // namespace quillora::runtime
