// The runtime's resource handler for one request to a local host: builds the
// LocalRequest, has the host handler answer it on the host's worker thread,
// and hands status, headers and body back to the runtime.
//
// Made by an AsyncSchemeHandlerFactory; every runtime method is called on the
// runtime's IO thread. Shared by the runtime and, while it runs, the queued
// task (shared_ptr, atomic counts): whichever lets go last destroys it, with
// the host handler it owns.
#pragma once

#include <cstdint>
#include <future>
#include <memory>

#include "browser/local/host_handler.h"
#include "browser/local/thread_pool.h"
#include "platform/thread_checker.h"
#include "runtime/resource_handler.h"

namespace quillora {

// What the worker's task hands to the IO thread.
struct HandlerResult {
    int status = 0;
    std::unique_ptr<LocalResponse> response;
};

class AsyncResourceHandler : public runtime::ResourceHandler,
                             public std::enable_shared_from_this<AsyncResourceHandler> {
  public:
    AsyncResourceHandler(std::unique_ptr<HostHandler> hostHandler, std::weak_ptr<ThreadPool> pool);

    // runtime::ResourceHandler methods:
    bool ProcessRequest(std::shared_ptr<runtime::Request> request,
                        std::shared_ptr<runtime::Callback> callback) override;
    void GetResponseHeaders(std::shared_ptr<runtime::Response> response,
                            std::int64_t& responseLength, std::string& redirectUrl) override;
    bool ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                      std::shared_ptr<runtime::Callback> callback) override;
    bool CanGetCookie(const runtime::Cookie& cookie) override;
    bool CanSetCookie(const runtime::Cookie& cookie) override;
    void Cancel() override;

  private:
    // On the worker: the host handler's answer; a handler that throws is
    // answered 500 with an empty body.
    HandlerResult answer();
    // On the IO thread: the worker's result, once.
    void takeResult();

    LocalRequest request_;
    std::unique_ptr<HostHandler> hostHandler_;
    std::future<HandlerResult> pending_;
    int status_ = 0;
    std::unique_ptr<LocalResponse> response_;
    std::weak_ptr<ThreadPool> pool_;
    std::uint64_t readOffset_ = 0;
    bool readStarted_ = false;
    // The runtime's IO thread, where the factory makes the handler.
    platform::ThreadChecker ioThread_;
};

}  // namespace quillora
