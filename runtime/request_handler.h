// Navigation and render-process events of a browser. Called on the UI
// thread; owned by the client.
#pragma once

#include "runtime/browser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace quillora::runtime {

enum TerminationStatus {
    TS_ABNORMAL_TERMINATION,
    TS_PROCESS_WAS_KILLED,
    TS_PROCESS_CRASHED,
};

// Answers a storage quota request; callable once, from any thread.
class RequestCallback {
  public:
    explicit RequestCallback(std::function<void(bool)> answer) : answer_(std::move(answer)) {}
    void Continue(bool allow) {
        if (auto answer = std::exchange(answer_, nullptr)) answer(allow);
    }
    void Cancel() { Continue(false); }

  private:
    std::function<void(bool)> answer_;
};

class RequestHandler {
  public:
    virtual ~RequestHandler() = default;
    // A frame is about to navigate to `url`; the navigation goes ahead
    // (Chromium is not held back, see docs/runtime.md).
    virtual bool OnBeforeBrowse(BrowserRef browser, FrameRef frame, const std::string& url,
                                bool isRedirect) {
        (void)browser, (void)frame, (void)url, (void)isRedirect;
        return false;
    }
    virtual bool OnQuotaRequest(BrowserRef browser, const std::string& originUrl,
                                std::int64_t newSize, std::shared_ptr<RequestCallback> callback) {
        (void)browser, (void)originUrl, (void)newSize, (void)callback;
        return false;
    }
    // The page's renderer ended (crash or kill); the browser stays open.
    virtual void OnRenderProcessTerminated(BrowserRef browser, TerminationStatus status) {
        (void)browser, (void)status;
    }
};

}  // namespace quillora::runtime
