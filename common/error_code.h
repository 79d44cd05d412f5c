// ErrorCode: the result of the system's own operations, and its two fixed
// translations: from a Windows error number, and to the HTTP status that a
// local endpoint answers with.
//
// Both tables are constant data, complete before any code runs; the lookups
// are pure and may be called from any thread.
#pragma once

#include <cstdint>

namespace quillora {

// 0 is success; every other value is a failure.
using ErrorCode = std::int32_t;

namespace error {
inline constexpr ErrorCode kSuccess = 0;
inline constexpr ErrorCode kFailure = 1;
inline constexpr ErrorCode kNotFound = 2;
inline constexpr ErrorCode kNotSupported = 3;
inline constexpr ErrorCode kBadPath = 4;
inline constexpr ErrorCode kBadArguments = 5;
inline constexpr ErrorCode kDiskFull = 7;
inline constexpr ErrorCode kAccessDenied = 8;
inline constexpr ErrorCode kAlreadyExists = 9;
inline constexpr ErrorCode kFileNotOpened = 10;
inline constexpr ErrorCode kRegistryReadFailed = 11;
inline constexpr ErrorCode kRegistryWriteFailed = 12;
inline constexpr ErrorCode kBlockedByPolicy = 13;
inline constexpr ErrorCode kSlideshowAlreadyShown = 1004;
inline constexpr ErrorCode kAssistantNotStarted = 3000;
inline constexpr ErrorCode kAssistantNotInstalled = 3001;
}  // namespace error

// Translates a Windows error number; a number the table does not know gives 1.
[[nodiscard]] ErrorCode errorFromWin32(std::uint32_t win32Error);

// The HTTP status for a code; a code the table does not know gives 500.
[[nodiscard]] int responseStatusFor(ErrorCode code);

}  // namespace quillora
