// Plays the browser runtime's part for requests without a browser: each
// request is handed, on an IO thread of the driver's own, to the factory
// registered for its scheme and host, and driven through the resource handler
// by the same ResourceExchange the runtime uses (ProcessRequest, Continue,
// GetResponseHeaders, ReadResponse until false, Cancel). Tests, benchmarks and
// fuzzers use it in place of Chromium.
//
// Owned by the test; send() and cancel() may be called from any thread. The
// registry must outlive the driver.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/request.h"
#include "runtime/resource_exchange.h"
#include "runtime/scheme_handler_registry.h"
#include "runtime/task_thread.h"

namespace quillora::runtime {

struct DriverReply {
    using Outcome = ExchangeOutcome;
    Outcome outcome = Outcome::NoHandler;
    int status = 0;
    std::string statusText;
    std::string mimeType;
    HeaderMap headers;
    std::int64_t announcedLength = 0;
    std::string redirectUrl;
    std::vector<std::uint8_t> body;
    // bytesRead of every ReadResponse call that answered true, in order.
    std::vector<int> readSizes;
    // Every ReadResponse call, including the last one that answered false.
    int readCalls = 0;
};

class InMemoryDriver {
  public:
    struct Options {
        int readBufferSize = 64 * 1024;
        // The address of the document the requests come from (a main frame
        // of no browser); empty: no frame, as for a request of no page.
        std::string frameUrl;
    };

    struct Pending {
        std::uint64_t id = 0;
        std::future<DriverReply> reply;
    };

    explicit InMemoryDriver(const SchemeHandlerRegistry& registry);
    InMemoryDriver(const SchemeHandlerRegistry& registry, Options options);
    // Answers every open request as Abandoned, then ends the IO thread.
    ~InMemoryDriver();
    InMemoryDriver(const InMemoryDriver&) = delete;
    InMemoryDriver& operator=(const InMemoryDriver&) = delete;

    Pending send(std::shared_ptr<Request> request);
    // The page abandons the request: the handler's Cancel runs and the reply
    // is Cancelled, unless the reply is complete already.
    void cancel(std::uint64_t id);

    // Convenience for tests: builds the request and waits for the reply.
    DriverReply fetch(const std::string& method, const std::string& url,
                      const HeaderMap& headers = {}, const std::string& body = {});

    TaskThread& ioThread() { return *ioThread_; }

  private:
    class ReplySink;

    void start(std::uint64_t id, std::shared_ptr<Request> request,
               std::promise<DriverReply> promise);

    const SchemeHandlerRegistry& registry_;
    const Options options_;
    std::atomic<std::uint64_t> nextId_{1};
    // Open exchanges by id; touched on the IO thread only.
    std::map<std::uint64_t, std::shared_ptr<ResourceExchange>> open_;
    // Last member: destroyed first, running the queued tasks while the
    // members above still exist.
    std::unique_ptr<TaskThread> ioThread_;
};

}  // namespace quillora::runtime
