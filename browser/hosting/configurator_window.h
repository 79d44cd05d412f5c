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

// The size from the primary screen's size, the place from the rectangle of
// the monitor nearest (0, 0): its centre, measured from its own corner, which
// is the screen's corner for the primary monitor.
WindowPlacement configuratorPlacement(runtime::ScreenPoint primaryScreen,
                                      runtime::ScreenRect monitor);

// Opens the window at buildStartUrl(0); false when the runtime does not run.
bool openConfiguratorWindow(std::shared_ptr<BrowserClient> client);

}  // namespace quillora
