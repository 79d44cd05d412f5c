// The displays' power: the active power scheme's display-off timeout for
// what powers the machine now (mains or battery), or its console-lock
// timeout while the session is locked, handed to the X server. A server
// without DPMS (Xvfb, the dummy Xorg) is said once in the log; the values
// are still followed, so the log shows what would apply.
//
// Made, called and destroyed on the service's thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "common/error_code.h"
#include "desktop/screensaver/screensaver_settings.h"

namespace quillora::desktop {

// The timeout that applies: 0 means never.
std::chrono::seconds displayOffTimeout(const ScreensaverSettings& settings, bool onMains,
                                       bool locked);

class DisplayPower {
  public:
    // Sets the server's display-off timeout (0: never).
    using Apply = std::function<ErrorCode(std::chrono::seconds off)>;

    // `apply` empty: the server cannot turn displays off, for `whyNot`.
    DisplayPower(Apply apply, std::string whyNot);

    // Applies the timeout these call for, unless it applies already.
    void update(const ScreensaverSettings& settings, bool onMains, bool locked);

    // What was applied last (or would have been, without DPMS).
    std::optional<std::chrono::seconds> current() const { return current_; }

  private:
    Apply apply_;
    std::string whyNot_;
    std::optional<std::chrono::seconds> current_;
};

}  // namespace quillora::desktop
