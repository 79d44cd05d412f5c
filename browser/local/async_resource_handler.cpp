/*
 * Carries one local request across threads. ProcessRequest, on the IO thread, copies the request
 * and queues a task on the host's worker. The task runs answer and then calls the runtime's
 * callback, whose Continue lets the runtime ask for the headers. GetResponseHeaders takes the
 * worker's result from the future once, and ReadResponse copies the body out in chunks from a
 * running offset.
 */
#include "browser/local/async_resource_handler.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "common/app_log.h"

namespace quillora {

AsyncResourceHandler::AsyncResourceHandler(std::unique_ptr<HostHandler> hostHandler,
                                           std::weak_ptr<ThreadPool> pool)
    : hostHandler_(std::move(hostHandler)), pool_(std::move(pool)) {}

bool AsyncResourceHandler::ProcessRequest(std::shared_ptr<runtime::Request> request,
                                          std::shared_ptr<runtime::Callback> callback) {
    DCHECK_ON_THREAD(ioThread_);
    request_ = buildLocalRequest(*request);
    appLog(LogLevel::Info, "AsyncResourceHandler ProcessRequest: {} {}", request_.method,
           request_.path);
    // The pool is held weakly, so handlers never keep the worker alive; returning false declines
    // the request.
    const auto pool = pool_.lock();
    if (!pool) {
        // Only while the program shuts down: the host's worker is gone.
        appLog(LogLevel::Warning, "AsyncResourceHandler refused {} {}: the host's worker has ended",
               request_.method, request_.path);
        return false;
    }
    // The captured share keeps the handler alive until the answer exists, even if the runtime lets
    // go first. Resetting self and callback inside the task drops both shares at once, rather than
    // whenever the pool disposes of the task.
    auto task = [self = shared_from_this(), callback = std::move(callback)]() mutable {
        HandlerResult result = self->answer();
        if (callback) callback->Continue();
        callback.reset();
        self.reset();
        return result;
    };
    // enqueue hands the task's result back through pending_, which takeResult reads.
    if (pool->enqueue(std::move(task), pending_) != ErrorCode::kSuccess) {
        appLog(LogLevel::Warning, "AsyncResourceHandler refused {} {}: {}", request_.method,
               request_.path, kStoppedPoolText);
        return false;
    }
    return true;
}

HandlerResult AsyncResourceHandler::answer() {
    HandlerResult result{0, std::make_unique<LocalResponse>()};
    try {
        result.status = hostHandler_->handle(request_, *result.response);
    } catch (const std::exception& failure) {
        appLog(LogLevel::Error, "AsyncResourceHandler handler failed: {} {}: {}", request_.method,
               request_.path, failure.what());
        // Anything the handler already wrote is dropped: the 500 starts from a fresh, empty
        // text/plain response.
        result = {500, std::make_unique<LocalResponse>()};
        startAnswer(*result.response, "text/plain");
    } catch (...) {
        appLog(LogLevel::Error, "AsyncResourceHandler handler failed: {} {}", request_.method,
               request_.path);
        result = {500, std::make_unique<LocalResponse>()};
        startAnswer(*result.response, "text/plain");
    }
    return result;
}

void AsyncResourceHandler::takeResult() {
    DCHECK_ON_THREAD(ioThread_);
    // Taken once; every later call keeps the first result.
    if (response_) return;
    if (pending_.valid()) {
        // get waits if the task has not returned yet, and may be called only once, which the
        // response_ check guards.
        HandlerResult result = pending_.get();
        status_ = result.status;
        response_ = std::move(result.response);
        // The host answered as for GET; HEAD takes the headers only.
        if (request_.method == "HEAD") response_->body.clear();
    } else {
        // Headers asked for a request that was never queued.
        status_ = 500;
        response_ = std::make_unique<LocalResponse>();
    }
}

void AsyncResourceHandler::GetResponseHeaders(std::shared_ptr<runtime::Response> response,
                                              std::int64_t& responseLength,
                                              std::string& /*redirectUrl*/) {
    DCHECK_ON_THREAD(ioThread_);
    takeResult();
    response->SetStatus(status_);
    response->SetStatusText("Empty");
    response->SetMimeType(response_->mimeType);
    response->SetHeaderMap(
        runtime::HeaderMap(response_->headers.begin(), response_->headers.end()));
    responseLength = static_cast<std::int64_t>(response_->body.size());
    appLog(LogLevel::Info,
           "AsyncResourceHandler GetResponseHeaders finished: {} {} Status Code: {}",
           request_.method, request_.path, status_);
}

bool AsyncResourceHandler::ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                                        std::shared_ptr<runtime::Callback> /*callback*/) {
    DCHECK_ON_THREAD(ioThread_);
    bytesRead = 0;
    if (!response_) return false;
    const Bytes& body = response_->body;
    // readStarted_ lets an empty body give one successful zero-byte read before reads end. For
    // example, a 10-byte body read 4 at a time gives 4, 4, 2, then false.
    if (readStarted_ && readOffset_ >= body.size()) return false;
    const auto wanted = static_cast<std::uint64_t>(std::max(bytesToRead, 0));
    const auto count = static_cast<std::size_t>(std::min(body.size() - readOffset_, wanted));
    if (count > 0) std::memcpy(dataOut, body.data() + readOffset_, count);
    bytesRead = static_cast<int>(count);
    readOffset_ += count;
    readStarted_ = true;
    return true;
}

bool AsyncResourceHandler::CanGetCookie(const runtime::Cookie& /*cookie*/) { return true; }

bool AsyncResourceHandler::CanSetCookie(const runtime::Cookie& /*cookie*/) { return true; }

// Only logs: the queued task is not withdrawn and still answers on the worker.
void AsyncResourceHandler::Cancel() {
    DCHECK_ON_THREAD(ioThread_);
    appLog(LogLevel::Info, "AsyncResourceHandler Cancel: {} {}", request_.method, request_.path);
}

}  // namespace quillora
