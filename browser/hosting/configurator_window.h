// The configurator window: one ordinary window, 1280 x 800 on screens larger
// than that in both directions, else 990 x 620, centred on the primary
// monitor.
//
// Called once on the UI thread from OnContextInitialized.
#pragma once

#include <memory>

#include "browser/hosting/browser_client.h"
#include "runtime/screen.h"

namespace quillora {

struct WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowPlacement&) const = default;
};

// The size from the primary screen's size, the place the centre of the
// primary monitor (XRandR's primary, wherever it is on the screen; there is
// no monitor at (0, 0) to stand for it as on Windows).
WindowPlacement configuratorPlacement(runtime::ScreenPoint primaryScreen,
                                      runtime::ScreenRect primaryMonitor);

// Opens the window at buildStartUrl(0); false when the runtime does not run.
bool openConfiguratorWindow(std::shared_ptr<BrowserClient> client);

}  // namespace quillora
