// How the programs reach the desktop service (quillora-desktop): the lock
// that makes it one per user and X display, and starting it when a program
// wrote a desktop value and none runs, so the change shows without logging
// out.
//
// No state: whether the service runs is asked of its lock at each call. Any
// thread.
#pragma once

#include <string>
#include <string_view>

#include "common/error_code.h"

namespace quillora {

inline constexpr std::string_view kDesktopProgramName = "quillora-desktop";
// Below InstallPath, where the install puts it.
inline constexpr std::string_view kDesktopRelativePath = "/bin/quillora-desktop";

// The display a DISPLAY value names, written one way for every way of
// writing it: the screen number dropped (":1.0" is ":1"), a local host
// ("unix", "localhost" or none) written as none, so "unix:1" is ":1";
// another host kept ("server:1"). Empty for a value that names no display
// (no colon, or no number after it).
std::string canonicalDisplay(std::string_view display);

// The lock file of the service for `display` (a DISPLAY value), in the
// user's runtime folder ($XDG_RUNTIME_DIR, else the data folder):
// "quillora-desktop-" + the canonical display with '/' as '_' + ".lock".
// Empty when the display is not one canonicalDisplay() accepts.
std::string desktopLockPath(std::string_view display);

// Starts quillora-desktop for $DISPLAY unless one holds its lock. Looked for
// beside the running program (the build's bin folder), then below
// InstallPath (kDesktopRelativePath). No DISPLAY, or one that names no
// display, is success: there is no desktop to show anything on. kNotFound
// when the program is in neither place, kFailure when it cannot be started.
// The service is started detached (platform::startDetachedProcess): it
// belongs to the session, not to its starter. It does not wait for it: one
// started twice at once keeps the first and the second ends by itself.
[[nodiscard]] ErrorCode ensureDesktopServiceRunning();

}  // namespace quillora
