// Where the window endpoints of this user live, and the file names of one
// window class there.
//
// No state; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillora::platform::window {

// $XDG_RUNTIME_DIR/quillora when XDG_RUNTIME_DIR is absolute, else
// /tmp/quillora-<uid>; made (mode 0700) when missing. A folder that is a
// symbolic link, belongs to another user or lets others in is refused
// (kErrorAccessDenied), so no one else can place or read an endpoint.
std::uint32_t endpointFolder(std::string& out);

// The socket's path for a class name: the name with every byte outside
// [A-Za-z0-9._-] written as %XX ("Quillora Assistant" gives
// "Quillora%20Assistant"). kErrorBadPathname when it does not fit a socket
// address.
std::uint32_t endpointPath(std::string_view folder, std::string_view className, std::string& out);

// The lock file that marks the endpoint as owned by a live window.
inline std::string lockPathFor(const std::string& socketPath) { return socketPath + ".lock"; }

}  // namespace quillora::platform::window
