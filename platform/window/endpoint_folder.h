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
// ($TMPDIR, else /tmp), where anyone may have made it first: the first of
// quillora-<uid>, quillora-<uid>-1 ... quillora-<uid>-15 that is missing
// (then made) or is a private folder of this user (a directory, not a link,
// owned by the user, no access for group or others). Every process of the
// user walks the same names and stops at the same folder. Each folder passed
// over is named once per process on standard error; kErrorAccessDenied when
// none is left.
Win32Error endpointFolder(std::string& out);

// The socket's path for a class name: the name with every byte outside
// [A-Za-z0-9._-] written as %XX ("Quillora Assistant" gives
// "Quillora%20Assistant"). kErrorBadPathname when it does not fit a socket
// address.
Win32Error endpointPath(std::string_view folder, std::string_view className, std::string& out);

// The lock file that marks the endpoint as owned by a live window.
inline std::string lockPathFor(const std::string& socketPath) { return socketPath + ".lock"; }

}  // namespace quillora::platform::window
