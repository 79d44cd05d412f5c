// A tiny HTTP server on 127.0.0.1 for tests: answers every GET with the
// status and body set for its path (404 otherwise), one connection at a time.
//
// Made and destroyed on the test's main thread; serves on a thread of its
// own. The routes are set before requests arrive.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread_annotations.h"

namespace quillora::testing {

class HttpServer {
  public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    void route(const std::string& path, int status, const std::string& body,
               const std::string& contentType = "text/plain");
    // A slow server: requests for `path` are read and never answered; their
    // connections stay open until the server ends, and others are served.
    // Routing the path again makes it answered again.
    void stall(const std::string& path);
    // "http://127.0.0.1:PORT"
    std::string origin() const;
    int requestCount() const { return requests_.load(); }
    // The request targets (path and query) received so far, in order.
    std::vector<std::string> targets() const;
    void forgetTargets();

  private:
    struct Answer {
        int status;
        std::string body, contentType;
    };
    void serve();
    // False when the connection is kept open unanswered.
    bool answer(int connection);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> requests_{0};
    mutable platform::Mutex mutex_;
    std::map<std::string, Answer> routes_ GUARDED_BY(mutex_);
    std::vector<std::string> stalled_ GUARDED_BY(mutex_);
    std::vector<int> held_ GUARDED_BY(mutex_);  // connections of stalled requests
    std::vector<std::string> targets_ GUARDED_BY(mutex_);
    std::thread thread_;
};

}  // namespace quillora::testing
