// A real window manager (openbox, or xfwm4 as Xfce runs it) on a test's X
// server, as a user's desktop has one: it frames and places windows, keeps
// the task bar's list of windows (_NET_CLIENT_LIST) and acts on the
// full-screen state. It ends with the object.
//
// Used on the test's main thread only.
#pragma once

#include <memory>

#include "tests/support/background_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

namespace quillora::testing {

class WindowManager {
  public:
    enum class Kind { Openbox, Xfwm4 };

    // Starts it on `x` and waits until it manages the display.
    explicit WindowManager(const XServer& x, Kind kind = Kind::Openbox);

    // True once it said it manages the display (_NET_SUPPORTING_WM_CHECK).
    bool running() const { return running_; }

  private:
    TempFolder home_;                         // its configuration and cache, none of the user's
    std::unique_ptr<BackgroundProcess> bus_;  // xfwm4's session bus; ends after it
    std::unique_ptr<BackgroundProcess> process_;
    bool running_ = false;
};

}  // namespace quillora::testing
