/*
 * Records and scripts the runtime's resource requests for the interception tests.
 * RecordingFactory::Create logs each request's method, URL, headers and upload, then wraps the
 * inner factory's handler in a RecordingHandler that writes one log line per handler call.
 * ScriptedHost makes a ScriptedHandler per request. That handler takes its Answer by path and
 * marks the path as arrived. It continues at once, after another path has arrived, or never when
 * held, then serves the body in chunks. HostLog and ScriptedHost keep their shared state behind
 * their own mutex, since handlers call them while the test reads.
 */
#include "tests/runtime/e2e/recording_host.h"

#include "runtime/threads.h"
#include "runtime/url_parts.h"

#include <algorithm>
#include <cstring>

namespace quillora::runtime::testing {
namespace {

// The key for routes and log lines is the URL's path, plus "?" and the query when there is one, so
// a query "x=1" gives the path followed by "?x=1".
std::string pathOf(const std::string& url) {
    UrlParts parts;
    ParseURL(url, parts);
    return parts.path + (parts.query.empty() ? "" : "?" + parts.query);
}

class RecordingHandler : public ResourceHandler {
  public:
    RecordingHandler(std::shared_ptr<ResourceHandler> inner, std::shared_ptr<HostLog> log,
                     std::string path)
        : inner_(std::move(inner)), log_(std::move(log)), path_(std::move(path)) {}

    bool ProcessRequest(std::shared_ptr<Request> request,
                        std::shared_ptr<Callback> callback) override {
        log_->call("ProcessRequest " + request->GetMethod() + " " + path_);
        return inner_->ProcessRequest(request, callback);
    }
    // Logs after the inner call so the line carries the status the inner handler set on the
    // response.
    void GetResponseHeaders(std::shared_ptr<Response> response, std::int64_t& length,
                            std::string& redirect) override {
        inner_->GetResponseHeaders(response, length, redirect);
        log_->call("GetResponseHeaders " + path_ + " " + std::to_string(response->GetStatus()));
    }
    // Logs after reading: the byte count when more data came, "end" when the inner handler reports
    // none.
    bool ReadResponse(void* out, int size, int& read, std::shared_ptr<Callback> callback) override {
        const bool more = inner_->ReadResponse(out, size, read, callback);
        log_->call("ReadResponse " + path_ + " " + (more ? std::to_string(read) : "end"));
        return more;
    }
    void Cancel() override {
        log_->call("Cancel " + path_);
        inner_->Cancel();
    }

  private:
    std::shared_ptr<ResourceHandler> inner_;
    std::shared_ptr<HostLog> log_;
    std::string path_;
};

class ScriptedHandler : public ResourceHandler {
  public:
    ScriptedHandler(ScriptedHost& host, std::string path) : host_(host), path_(std::move(path)) {}

    // The answer is copied at request time, so routes changed later do not affect this request.
    // The arrival is recorded before the hold check, so requests waiting on this path resume even
    // when this one is held.
    bool ProcessRequest(std::shared_ptr<Request>, std::shared_ptr<Callback> callback) override {
        answer_ = host_.answerFor(path_);
        host_.arrived(path_);
        if (answer_.hold) return true;
        if (answer_.after.empty()) {
            callback->Continue();
        } else {
            host_.whenArrived(answer_.after, [callback] { callback->Continue(); });
        }
        return true;
    }
    void GetResponseHeaders(std::shared_ptr<Response> response, std::int64_t& length,
                            std::string&) override {
        response->SetStatus(answer_.status);
        response->SetStatusText(answer_.statusText);
        response->SetMimeType(answer_.mimeType);
        response->SetHeaderMap(answer_.headers);
        length = static_cast<std::int64_t>(answer_.body.size());
    }
    // Serves the body from offset_ in pieces of at most `size`: a 10-byte body read with size 4
    // gives 4, 4 and 2, then 0, which returns false to end the body.
    bool ReadResponse(void* out, int size, int& read, std::shared_ptr<Callback>) override {
        read = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(size), answer_.body.size() - offset_));
        if (read == 0) return false;
        std::memcpy(out, answer_.body.data() + offset_, static_cast<std::size_t>(read));
        offset_ += static_cast<std::size_t>(read);
        return true;
    }
    void Cancel() override {}

  private:
    ScriptedHost& host_;
    std::string path_;
    ScriptedHost::Answer answer_;
    std::size_t offset_ = 0;
};

}  // namespace

void HostLog::call(const std::string& entry) {
    platform::MutexLock guard(lock_);
    // offIo_ is sticky: one call off the IO thread makes allOnIo false for the rest of the log's
    // life.
    if (!CurrentlyOn(TID_IO)) offIo_ = true;
    calls_.push_back(entry);
}

void HostLog::request(SeenRequest request) {
    platform::MutexLock guard(lock_);
    requests_.push_back(std::move(request));
}

std::vector<std::string> HostLog::calls() const {
    platform::MutexLock guard(lock_);
    return calls_;
}

std::vector<std::string> HostLog::callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    // Filters a copy taken under the lock, so the lock is not held while matching prefixes.
    for (auto& call : calls()) {
        if (call.rfind(prefix, 0) == 0) found.push_back(call);
    }
    return found;
}

std::vector<SeenRequest> HostLog::requests() const {
    platform::MutexLock guard(lock_);
    return requests_;
}

bool HostLog::allOnIo() const {
    platform::MutexLock guard(lock_);
    return !offIo_;
}

std::shared_ptr<ResourceHandler> RecordingFactory::Create(std::shared_ptr<Browser> browser,
                                                          std::shared_ptr<Frame> frame,
                                                          const std::string& schemeName,
                                                          std::shared_ptr<Request> request) {
    const std::string path = pathOf(request->GetURL());
    SeenRequest seen{request->GetMethod(), request->GetURL(), {}, 0, {}};
    request->GetHeaderMap(seen.headers);
    if (auto postData = request->GetPostData()) {
        PostData::ElementVector elements;
        postData->GetElements(elements);
        // Each element is copied whole; uploadStart keeps the first 256 bytes across all elements,
        // so elements of 200 and 100 bytes give 256 bytes there and an uploadSize of 300.
        for (const auto& element : elements) {
            std::string bytes(element->GetBytesCount(), '\0');
            element->GetBytes(bytes.size(), bytes.data());
            if (seen.uploadStart.size() < 256)
                seen.uploadStart += bytes.substr(0, 256 - seen.uploadStart.size());
            seen.uploadSize += bytes.size();
        }
    }
    log_->request(std::move(seen));
    log_->call("Create " + path + (browser && frame ? "" : " (no browser)"));
    auto handler = inner_->Create(browser, frame, schemeName, request);
    // When the inner factory gives no handler, nullptr is passed on unwrapped.
    return handler ? std::make_shared<RecordingHandler>(handler, log_, path) : nullptr;
}

void ScriptedHost::route(const std::string& path, Answer answer) {
    platform::MutexLock guard(lock_);
    routes_[path] = std::move(answer);
}

std::shared_ptr<ResourceHandler> ScriptedHost::Create(std::shared_ptr<Browser>,
                                                      std::shared_ptr<Frame>, const std::string&,
                                                      std::shared_ptr<Request> request) {
    return std::make_shared<ScriptedHandler>(*this, pathOf(request->GetURL()));
}

ScriptedHost::Answer ScriptedHost::answerFor(const std::string& path) const {
    platform::MutexLock guard(lock_);
    auto found = routes_.find(path);
    if (found != routes_.end()) return found->second;
    // An unknown path gets the Answer defaults, but with status 404.
    Answer missing;
    missing.status = 404;
    return missing;
}

void ScriptedHost::whenArrived(const std::string& path, std::function<void()> resume) {
    {
        platform::MutexLock guard(lock_);
        if (arrived_.count(path) == 0) {
            waiting_.emplace(path, std::move(resume));
            return;
        }
    }
    // Called outside the lock, so a resume that calls back into the host does not run while the
    // lock is held.
    resume();
}

void ScriptedHost::arrived(const std::string& path) {
    std::vector<std::function<void()>> ready;
    {
        platform::MutexLock guard(lock_);
        // Recorded before the waiters are taken, so any later whenArrived for this path resumes at
        // once. Each waiter is removed under the lock and runs once, outside it.
        arrived_.insert(path);
        auto [first, last] = waiting_.equal_range(path);
        for (auto it = first; it != last; ++it) ready.push_back(std::move(it->second));
        waiting_.erase(first, last);
    }
    for (auto& resume : ready) resume();
}

}  // namespace quillora::runtime::testing
