// ErrorCode: the result of the system's own operations, and its two fixed
// translations: from a Windows error number, and to the HTTP status that a
// local endpoint answers with.
//
// Both tables are constant data, complete before any code runs; the lookups
// are pure and may be called from any thread.
#pragma once

#include <cstdint>

#include "platform/win32_error.h"

namespace quillora {

// Success or the reason of a failure. A type of its own so that a Windows
// error number or a count is never taken for one, and a result of this type
// cannot be dropped unnoticed. The numbers are fixed: they reach the pages
// (as statuses), the logs and the assistant. The enumerators carry the k of
// constants, which also keeps them clear of X11's macros (Success, None).
enum class [[nodiscard]] ErrorCode : std::int32_t{
    kSuccess = 0,
    // Failure without a more precise code; also every Windows error that
    // errorFromWin32 does not know.
    kFailure = 1,
    kNotFound = 2,
    kNotSupported = 3,
    kBadPath = 4,
    kBadArguments = 5,
    // 6, 1000 to 1002 and 2000 keep their rows in the status table, but no
    // operation gives them.
    kReserved6 = 6,
    kDiskFull = 7,
    kAccessDenied = 8,
    kAlreadyExists = 9,
    kFileNotOpened = 10,
    kRegistryReadFailed = 11,
    kRegistryWriteFailed = 12,
    kBlockedByPolicy = 13,
    kReserved1000 = 1000,
    kReserved1001 = 1001,
    kReserved1002 = 1002,
    // The desktop slideshow already shows the wallpapers folder.
    kSlideshowAlreadyShown = 1004,
    kReserved2000 = 2000,
    kAssistantNotStarted = 3000,
    kAssistantNotInstalled = 3001,
};

// The number itself, where a code leaves the program: a log line, a page, a
// file. The only place a code becomes a plain integer.
[[nodiscard]] constexpr std::int32_t toNumber(ErrorCode code) {
    return static_cast<std::int32_t>(code);
}

// Translates a Windows error number; a number the table does not know gives
// ErrorCode::kFailure.
[[nodiscard]] ErrorCode errorFromWin32(platform::Win32Error win32Error);

// The HTTP status for a code; a code the table does not know gives 500.
[[nodiscard]] int responseStatusFor(ErrorCode code);

}  // namespace quillora
