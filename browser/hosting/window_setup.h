// What every new browser window gets once it exists, by run mode: in the
// player the input hooks that end it, in the configurator the update
// checker. The title and icon of the window are Chromium's and the player's
// frame was left off when the window was created (see docs/runtime.md).
//
// Called by the browser client's OnAfterCreated on the UI thread.
#pragma once

#include "browser/core/launch_options.h"
#include "runtime/browser.h"

namespace quillora {

void setUpWindow(const runtime::BrowserRef& browser, RunMode mode);

}  // namespace quillora
