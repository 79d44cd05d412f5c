// Windows error numbers that the stand-ins report, and the translation of a
// POSIX errno into the Windows error a Windows call would have reported.
//
// The platform layer answers in Windows' own numbers so that the code above it
// translates them exactly as it would on Windows (errorFromWin32). Pure
// functions; any thread.
#pragma once

#include <cstdint>

namespace quillora::platform {

// A Windows error number as a type of its own, so that it is never taken for
// an ErrorCode (errorFromWin32 makes one from it), a count or a flag, and a
// result of this type cannot be dropped unnoticed. The set of numbers is open
// (a call may pass on any number Windows gives), so it has no enumerators:
// the numbers this layer reports are the named constants below.
enum class [[nodiscard]] Win32Error : std::uint32_t{};

// The number itself, where it leaves the program: a log line or a tool's output.
constexpr std::uint32_t toNumber(Win32Error error) { return static_cast<std::uint32_t>(error); }

// A number that came from outside this layer (the low word of an HRESULT, a
// number a test writes) taken as a Windows error.
constexpr Win32Error win32ErrorFromNumber(std::uint32_t number) { return Win32Error{number}; }

inline constexpr Win32Error kErrorSuccess{0};
inline constexpr Win32Error kErrorFileNotFound{2};
inline constexpr Win32Error kErrorPathNotFound{3};
inline constexpr Win32Error kErrorTooManyOpenFiles{4};
inline constexpr Win32Error kErrorAccessDenied{5};
inline constexpr Win32Error kErrorInvalidHandle{6};
inline constexpr Win32Error kErrorNotSameDevice{17};
inline constexpr Win32Error kErrorGenFailure{31};
inline constexpr Win32Error kErrorSharingViolation{32};
inline constexpr Win32Error kErrorInvalidParameter{87};
inline constexpr Win32Error kErrorOpenFailed{110};
inline constexpr Win32Error kErrorDiskFull{112};
inline constexpr Win32Error kErrorCallNotImplemented{120};
inline constexpr Win32Error kErrorInsufficientBuffer{122};
inline constexpr Win32Error kErrorProcNotFound{127};
inline constexpr Win32Error kErrorDirNotEmpty{145};
inline constexpr Win32Error kErrorBadArguments{160};
inline constexpr Win32Error kErrorBadPathname{161};
inline constexpr Win32Error kErrorBadFileType{
    222};  // a FIFO, device or folder where a file belongs
inline constexpr Win32Error kErrorFileTooLarge{223};  // past a documented size bound
inline constexpr Win32Error kErrorAlreadyExists{183};
inline constexpr Win32Error kErrorMoreData{234};
inline constexpr Win32Error kErrorNoMoreItems{259};
inline constexpr Win32Error kErrorDirectory{267};
inline constexpr Win32Error kErrorModNotFound{126};
inline constexpr Win32Error kErrorAccessDisabledByPolicy{1260};
inline constexpr Win32Error kErrorBadDatabase{1009};  // ERROR_BADDB: a hive that does not parse
inline constexpr Win32Error kErrorKeyDeleted{1018};   // an open key whose key was deleted since

// The Windows error that corresponds to a POSIX errno value.
Win32Error win32ErrorFromErrno(int errnoValue);

// win32ErrorFromErrno(errno) of the calling thread: the stand-in for GetLastError.
Win32Error lastWin32Error();

}  // namespace quillora::platform
