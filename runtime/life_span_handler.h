// A browser's life: created, asked to close, closed. Called on the UI
// thread; owned by the client that returns it.
#pragma once

#include "runtime/browser.h"

namespace quillora::runtime {

class LifeSpanHandler {
  public:
    virtual ~LifeSpanHandler() = default;
    // The browser exists (its window is still out of sight).
    virtual void OnAfterCreated(BrowserRef browser) { (void)browser; }
    // The browser is about to close; Chromium closes the window whatever
    // this returns (see docs/runtime.md).
    virtual bool DoClose(BrowserRef browser) {
        (void)browser;
        return false;
    }
    // The browser is gone; its last callback.
    virtual void OnBeforeClose(BrowserRef browser) { (void)browser; }
};

}  // namespace quillora::runtime
