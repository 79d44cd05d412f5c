// Windows error numbers that the stand-ins report, and the translation of a
// POSIX errno into the Windows error a Windows call would have reported.
//
// The platform layer answers in Windows' own numbers so that the code above it
// translates them exactly as it would on Windows (errorFromWin32). Pure
// functions; any thread.
#pragma once

#include <cstdint>

namespace quillora::platform {

inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotSameDevice = 17;
inline constexpr std::uint32_t kErrorGenFailure = 31;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorOpenFailed = 110;
inline constexpr std::uint32_t kErrorDiskFull = 112;
inline constexpr std::uint32_t kErrorCallNotImplemented = 120;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorProcNotFound = 127;
inline constexpr std::uint32_t kErrorDirNotEmpty = 145;
inline constexpr std::uint32_t kErrorBadArguments = 160;
inline constexpr std::uint32_t kErrorBadPathname = 161;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorMoreData = 234;
inline constexpr std::uint32_t kErrorNoMoreItems = 259;
inline constexpr std::uint32_t kErrorDirectory = 267;
inline constexpr std::uint32_t kErrorModNotFound = 126;
inline constexpr std::uint32_t kErrorAccessDisabledByPolicy = 1260;
inline constexpr std::uint32_t kErrorBadDatabase = 1009;  // ERROR_BADDB: a hive that does not parse
inline constexpr std::uint32_t kErrorKeyDeleted = 1018;   // an open key whose key was deleted since

// The Windows error that corresponds to a POSIX errno value.
std::uint32_t win32ErrorFromErrno(int errnoValue);

// win32ErrorFromErrno(errno) of the calling thread: the stand-in for GetLastError.
std::uint32_t lastWin32Error();

}  // namespace quillora::platform
