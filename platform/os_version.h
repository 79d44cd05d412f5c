// The Windows version the system behaves as: the stand-in for GetVersionExW.
//
// No state; any thread.
#pragma once

#include <cstdint>

namespace quillora::platform {

struct OsVersion {
    std::uint32_t major = 10;
    std::uint32_t minor = 0;
};

// From $QUILLORA_OS_VERSION ("major.minor", "6.1" for Windows 7 behaviour);
// 10.0 when it is unset or not of that form.
OsVersion osVersion();

}  // namespace quillora::platform
