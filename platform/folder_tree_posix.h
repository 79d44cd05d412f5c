// The walk that removes a folder tree, shared by the POSIX file calls.
// Private to platform/; any thread.
#pragma once

#include <cstdint>

#include "platform/win32_error.h"

namespace quillora::platform {

// Removes what `name` names inside the folder `parentFd` (AT_FDCWD for a
// path), depth first, without following symbolic links: a link is removed
// itself. Answers a Windows error number.
Win32Error removeAt(int parentFd, const char* name);

}  // namespace quillora::platform
