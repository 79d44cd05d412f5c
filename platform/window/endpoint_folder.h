// Where the window endpoints of this user live, and the file names of one
// window class there.
//
// No state; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32_error.h"

namespace quillora::platform::window {

// $XDG_RUNTIME_DIR/quillora when XDG_RUNTIME_DIR is absolute; made (mode
// 0700) when missing, its mode tightened when it is the user's. A folder
// there that is a symbolic link or belongs to another user is refused
// (kErrorAccessDenied), so no one else can place or read an endpoint.
//
// Without XDG_RUNTIME_DIR the folder lies in the shared temporary folder
// ($TMPDIR, else /tmp), where another user could make a folder of any name
// that can be guessed: it is made by mkdtemp as quillora-<uid>-XXXXXX (six
// random characters, mode 0700), and its path is recorded as the symbolic
// link window-endpoints-<host> in the user's data folder
// (${XDG_DATA_HOME:-$HOME/.local/share}/quillora/), where every process of
// the user finds it. A recorded folder that is gone, not a private folder of
// the user's any more, or a link is replaced by a new one (a folder passed
// over is named once per process on standard error). The record is read and
// replaced under a lock beside it, so processes starting together share one
// folder. Keeping the sockets in the temporary folder keeps their paths short
// whatever the length of the home folder's path; only a $TMPDIR too long for
// a socket address fails (endpointPath).
Win32Error endpointFolder(std::string& out);

// The socket's path for a class name: the name with every byte outside
// [A-Za-z0-9._-] written as %XX ("Quillora Assistant" gives
// "Quillora%20Assistant"). kErrorBadPathname when it does not fit a socket
// address.
Win32Error endpointPath(std::string_view folder, std::string_view className, std::string& out);

// The lock file that marks the endpoint as owned by a live window.
inline std::string lockPathFor(const std::string& socketPath) { return socketPath + ".lock"; }

}  // namespace quillora::platform::window
