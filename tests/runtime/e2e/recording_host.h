// Hosts for the interception tests: a factory wrapper that writes down every
// call the runtime makes into a host's resource handlers (and on which
// thread), and a scripted host of the test's own whose answers the test
// sets per path.
//
// The runtime calls both on its IO thread; the test reads the log on the UI
// thread, so the log owns the one lock. Owned by the test (shared_ptr, also
// held by the runtime's registry).
#pragma once

#include "platform/thread_annotations.h"
#include "runtime/scheme_handler_factory.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillora::runtime::testing {

struct SeenRequest {
    std::string method;
    std::string url;
    HeaderMap headers;
    std::size_t uploadSize = 0;
    std::string uploadStart;  // the first 256 bytes of the upload
};

class HostLog {
  public:
    void call(const std::string& entry);
    void request(SeenRequest request);
    std::vector<std::string> calls() const;
    // The calls whose text starts with `prefix`.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;
    std::vector<SeenRequest> requests() const;
    // Every call so far came on the IO thread.
    bool allOnIo() const;

  private:
    mutable platform::Mutex lock_;
    std::vector<std::string> calls_ GUARDED_BY(lock_);
    std::vector<SeenRequest> requests_ GUARDED_BY(lock_);
    bool offIo_ GUARDED_BY(lock_) = false;
};

// Writes "Create PATH", "ProcessRequest METHOD PATH", "GetResponseHeaders
// PATH STATUS", "ReadResponse PATH N" / "ReadResponse PATH end" and "Cancel
// PATH" for every request to the wrapped factory's host.
class RecordingFactory : public SchemeHandlerFactory {
  public:
    RecordingFactory(std::shared_ptr<SchemeHandlerFactory> inner, std::shared_ptr<HostLog> log)
        : inner_(std::move(inner)), log_(std::move(log)) {}

    std::shared_ptr<ResourceHandler> Create(std::shared_ptr<Browser> browser,
                                            std::shared_ptr<Frame> frame,
                                            const std::string& schemeName,
                                            std::shared_ptr<Request> request) override;

  private:
    std::shared_ptr<SchemeHandlerFactory> inner_;
    std::shared_ptr<HostLog> log_;
};

// Answers each path as set by route(); an unknown path gets 404. A held
// path never answers (until the page gives it up); a path with `after`
// answers once a request for that other path has arrived.
class ScriptedHost : public SchemeHandlerFactory {
  public:
    struct Answer {
        int status = 200;
        std::string statusText;
        std::string mimeType = "text/plain";
        HeaderMap headers{{"Access-Control-Allow-Origin", "*"}};
        std::string body;
        bool hold = false;
        std::string after;
    };

    void route(const std::string& path, Answer answer);
    std::shared_ptr<ResourceHandler> Create(std::shared_ptr<Browser> browser,
                                            std::shared_ptr<Frame> frame,
                                            const std::string& schemeName,
                                            std::shared_ptr<Request> request) override;

    // IO thread, by its handlers.
    Answer answerFor(const std::string& path) const;
    // Continues `resume` now when `path` has arrived, else when it does.
    void whenArrived(const std::string& path, std::function<void()> resume);
    void arrived(const std::string& path);

  private:
    mutable platform::Mutex lock_;
    std::map<std::string, Answer> routes_ GUARDED_BY(lock_);
    std::set<std::string> arrived_ GUARDED_BY(lock_);
    std::multimap<std::string, std::function<void()>> waiting_ GUARDED_BY(lock_);
};

}  // namespace quillora::runtime::testing
