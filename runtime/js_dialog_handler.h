// Page dialogs. Called on the UI thread; owned by the client.
#pragma once

#include "runtime/browser.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace quillora::runtime {

// Answers a dialog; callable once, from any thread.
class JSDialogCallback {
  public:
    explicit JSDialogCallback(std::function<void(bool, const std::string&)> answer)
        : answer_(std::move(answer)) {}
    void Continue(bool success, const std::string& userInput) {
        if (auto answer = std::exchange(answer_, nullptr)) answer(success, userInput);
    }

  private:
    std::function<void(bool, const std::string&)> answer_;
};

class JSDialogHandler {
  public:
    virtual ~JSDialogHandler() = default;
    // The page asks whether to leave. Return true and answer through
    // `callback` (true: leave; false: stay). Returning false leaves the page.
    virtual bool OnBeforeUnloadDialog(BrowserRef browser, const std::string& messageText,
                                      bool isReload, std::shared_ptr<JSDialogCallback> callback) {
        (void)browser, (void)messageText, (void)isReload, (void)callback;
        return false;
    }
};

}  // namespace quillora::runtime
