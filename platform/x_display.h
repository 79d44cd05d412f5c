// Whether this process can reach the X display its windows, dialogs and
// Chromium will use, and if not, why in words a user understands. Our
// programs speak X11 only; on a Wayland session they run through the
// compositor's Xwayland, which offers them an X display in $DISPLAY.
//
// No state; any thread (xDisplayProblem opens its own connection and closes
// it).
#pragma once

#include <optional>
#include <string>

namespace quillora::platform {

// nullopt when $DISPLAY names an X display that accepts a connection; else
// one sentence saying what is missing (no DISPLAY, a display that cannot be
// reached, a Wayland session without Xwayland) and what to do about it.
std::optional<std::string> xDisplayProblem();

// The two halves of xDisplayProblem for a program that keeps the connection
// it checks with: closing a check's connection can be the last client's
// close, after which a bare X server resets and refuses the next one.
// nullopt when $DISPLAY is set; else the sentence for a missing display.
std::optional<std::string> xDisplayMissing();
// The sentence for `display`, which did not accept a connection.
std::string xDisplayUnreachable(const std::string& display);

// True on a Wayland session ($WAYLAND_DISPLAY set, or $XDG_SESSION_TYPE
// "wayland"), where our X display is the compositor's Xwayland.
bool waylandSession();

}  // namespace quillora::platform
