// Loads of a browser's frames. Called on the UI thread; owned by the client.
#pragma once

#include "runtime/browser.h"

#include <string>

namespace quillora::runtime {

// The browser's own error numbers (a subset; see net_error.h for all we map).
enum NetErrorCode {
    ERR_NONE = 0,
    ERR_FAILED = -2,
    ERR_ABORTED = -3,
    ERR_CONNECTION_REFUSED = -102,
    ERR_NAME_NOT_RESOLVED = -105,
    ERR_INTERNET_DISCONNECTED = -106,
};

class LoadHandler {
  public:
    virtual ~LoadHandler() = default;
    // A frame finished loading (its load event), whatever the outcome.
    virtual void OnLoadEnd(BrowserRef browser, FrameRef frame, int httpStatusCode) {
        (void)browser, (void)frame, (void)httpStatusCode;
    }
    // A frame's document could not be loaded; `errorCode` is one of the
    // browser's numbers (-102 for a refused connection), `errorText` its
    // name ("ERR_CONNECTION_REFUSED").
    virtual void OnLoadError(BrowserRef browser, FrameRef frame, int errorCode,
                             const std::string& errorText, const std::string& failedUrl) {
        (void)browser, (void)frame, (void)errorCode, (void)errorText, (void)failedUrl;
    }
};

}  // namespace quillora::runtime
