// The displays' power: the active power scheme's display-off timeout for
// what powers the machine now (mains or battery), or its console-lock
// timeout while the session is locked, handed to the X server. While an
// inhibition is held (a film plays) and the session is not locked, the
// displays stay on, as they do on Windows for a program that asks for the
// display. Until a scheme is chosen (powerSchemeChosen) the server keeps
// the desktop's own values except while a film plays, and gets them back
// after it. A server without DPMS (Xvfb, the dummy Xorg) is said once in the
// log; the values are still followed, so the log shows what would apply.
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

// What decides which timeout applies, besides the power scheme.
struct SessionState {
    bool onMains = true;
    bool locked = false;
    bool inhibited = false;
    bool operator==(const SessionState&) const = default;
};

// The timeout that applies: 0 means never; nullopt: the desktop's own.
std::optional<std::chrono::seconds> displayOffTimeout(const ScreensaverSettings& settings,
                                                      const SessionState& state);

class DisplayPower {
  public:
    // Sets the server's display-off timeout (0: never).
    using Apply = std::function<ErrorCode(std::chrono::seconds off)>;
    // Puts back the server's values from before the first Apply.
    using GiveBack = std::function<void()>;

    // `apply` empty: the server cannot turn displays off, for `whyNot`.
    DisplayPower(Apply apply, GiveBack giveBack, std::string whyNot);

    // Applies the timeout these call for, unless it applies already.
    void update(const ScreensaverSettings& settings, const SessionState& state);

    // What was applied last (or would have been, without DPMS); nullopt
    // while the desktop's own values hold.
    std::optional<std::chrono::seconds> current() const { return current_; }

  private:
    void leaveToDesktop();

    Apply apply_;
    GiveBack giveBack_;
    std::string whyNot_;
    std::optional<std::chrono::seconds> current_;
    bool leftToDesktop_ = false;  // said in the log, until something applies
    bool reportedNoDpms_ = false;
    bool changedServer_ = false;  // Apply was called since the last GiveBack
};

}  // namespace quillora::desktop
