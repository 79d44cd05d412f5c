/*
 * Holds the two translation tables of ErrorCode as constant arrays of pairs, with one generic
 * linear lookup shared by both directions. errorFromWin32 maps a Windows error number to a code
 * and falls back to kFailure. responseStatusFor maps a code to an HTTP status and falls back to
 * 500. Several rows share a result, so neither mapping can be reversed.
 */
#include "common/error_code.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quillora {
namespace {

namespace p = platform;

// Several Windows errors collapse into one code: file not found, path not found and procedure not
// found all become kNotFound, and a directory error becomes kBadPath.
constexpr std::array<std::pair<p::Win32Error, ErrorCode>, 14> kWin32Table{{
    {p::kErrorSuccess, ErrorCode::kSuccess},
    {p::kErrorFileNotFound, ErrorCode::kNotFound},
    {p::kErrorPathNotFound, ErrorCode::kNotFound},
    {p::kErrorTooManyOpenFiles, ErrorCode::kFileNotOpened},
    {p::kErrorAccessDenied, ErrorCode::kAccessDenied},
    {p::kErrorOpenFailed, ErrorCode::kFileNotOpened},
    {p::kErrorDiskFull, ErrorCode::kDiskFull},
    {p::kErrorCallNotImplemented, ErrorCode::kNotSupported},
    {p::kErrorProcNotFound, ErrorCode::kNotFound},
    {p::kErrorBadArguments, ErrorCode::kBadArguments},
    {p::kErrorBadPathname, ErrorCode::kBadPath},
    {p::kErrorAlreadyExists, ErrorCode::kAlreadyExists},
    {p::kErrorDirectory, ErrorCode::kBadPath},
    {p::kErrorAccessDisabledByPolicy, ErrorCode::kBlockedByPolicy},
}};

// The HTTP statuses the table answers with.
constexpr int kOk = 200;
constexpr int kBadRequest = 400;
// Access denied reaches the page as 401, not 403: the pages were written
// against these statuses.
constexpr int kUnauthorized = 401;
// 403 is used only for kSlideshowAlreadyShown.
constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
constexpr int kInternalServerError = 500;
constexpr int kNotImplemented = 501;
constexpr int kInsufficientStorage = 507;

// FileNotOpened and the registry failures have no row: they answer 500.
constexpr std::array<std::pair<ErrorCode, int>, 18> kStatusTable{{
    {ErrorCode::kSuccess, kOk},
    {ErrorCode::kFailure, kInternalServerError},
    {ErrorCode::kNotFound, kNotFound},
    {ErrorCode::kNotSupported, kNotImplemented},
    {ErrorCode::kBadPath, kInternalServerError},
    {ErrorCode::kBadArguments, kBadRequest},
    {ErrorCode::kReserved6, kUnauthorized},
    {ErrorCode::kDiskFull, kInsufficientStorage},
    {ErrorCode::kAccessDenied, kUnauthorized},
    {ErrorCode::kAlreadyExists, kUnauthorized},
    {ErrorCode::kBlockedByPolicy, kUnauthorized},
    {ErrorCode::kReserved1000, kInternalServerError},
    {ErrorCode::kReserved1001, kInternalServerError},
    {ErrorCode::kReserved1002, kInternalServerError},
    {ErrorCode::kSlideshowAlreadyShown, kForbidden},
    {ErrorCode::kReserved2000, kInternalServerError},
    {ErrorCode::kAssistantNotStarted, kInternalServerError},
    {ErrorCode::kAssistantNotInstalled, kInternalServerError},
}};

// Returns the second member of the first row whose first member equals the key, else the fallback;
// with duplicate keys the earlier row wins.
template <typename Table, typename Key, typename Value>
constexpr Value lookup(const Table& table, Key key, Value fallback) {
    auto found = std::find_if(table.begin(), table.end(),
                              [key](const auto& row) { return row.first == key; });
    return found == table.end() ? fallback : found->second;
}

}  // namespace

// Example: kErrorAccessDenied gives kAccessDenied. A number absent from the table gives kFailure,
// which responseStatusFor in turn answers with 500.
ErrorCode errorFromWin32(platform::Win32Error win32Error) {
    return lookup(kWin32Table, win32Error, ErrorCode::kFailure);
}

// Example: kAccessDenied finds its row and gives 401, while kRegistryWriteFailed has no row and
// takes the 500 fallback.
int responseStatusFor(ErrorCode code) { return lookup(kStatusTable, code, kInternalServerError); }

}  // namespace quillora
