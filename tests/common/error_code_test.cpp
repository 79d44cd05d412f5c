#include "common/error_code.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

namespace p = platform;

// A failure that Windows reports reaches the page as the code it becomes and
// the status that code is answered with.
TEST(ErrorCodeTest, WindowsFailuresReachThePageAsTheirCodeAndStatus) {
    struct Case {
        const char* what;
        p::Win32Error win32;
        ErrorCode code;
        int status;
    };
    const Case cases[] = {
        // A call that failed without setting a last error counts as success.
        {"no error", p::kErrorSuccess, ErrorCode::kSuccess, 200},
        {"missing file", p::kErrorFileNotFound, ErrorCode::kNotFound, 404},
        {"missing folder on the way", p::kErrorPathNotFound, ErrorCode::kNotFound, 404},
        {"missing export of a library", p::kErrorProcNotFound, ErrorCode::kNotFound, 404},
        // 401, not 403: the pages tell the two apart.
        {"access denied", p::kErrorAccessDenied, ErrorCode::kAccessDenied, 401},
        {"blocked by policy", p::kErrorAccessDisabledByPolicy, ErrorCode::kBlockedByPolicy, 401},
        {"disk full", p::kErrorDiskFull, ErrorCode::kDiskFull, 507},
        {"too many open files", p::kErrorTooManyOpenFiles, ErrorCode::kFileNotOpened, 500},
        {"not implemented", p::kErrorCallNotImplemented, ErrorCode::kNotSupported, 501},
        {"a folder where a file was expected", p::kErrorDirectory, ErrorCode::kBadPath, 500},
        // Numbers the table does not know are the generic failure.
        {"invalid parameter", p::kErrorInvalidParameter, ErrorCode::kFailure, 500},
        {"library not loaded", p::kErrorModNotFound, ErrorCode::kFailure, 500},
        {"an HRESULT passed on whole", p::win32ErrorFromNumber(0x80004003), ErrorCode::kFailure,
         500},
        {"the largest number", p::win32ErrorFromNumber(0xFFFFFFFF), ErrorCode::kFailure, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ErrorCode code = errorFromWin32(c.win32);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(responseStatusFor(code), c.status);
    }
}

// Codes the system gives itself, without a Windows error behind them.
TEST(ErrorCodeTest, OwnFailuresReachThePageAsTheirStatus) {
    struct Case {
        const char* what;
        ErrorCode code;
        int status;
    };
    const Case cases[] = {
        {"a byte range outside the file", ErrorCode::kBadArguments, 400},
        {"a relative path with \"..\"", ErrorCode::kBadPath, 500},
        {"a stream that did not open", ErrorCode::kFileNotOpened, 500},
        {"registry read failed", ErrorCode::kRegistryReadFailed, 500},
        {"registry write failed", ErrorCode::kRegistryWriteFailed, 500},
        {"slideshow already shown", ErrorCode::kSlideshowAlreadyShown, 403},
        {"assistant not started", ErrorCode::kAssistantNotStarted, 500},
        {"assistant not installed", ErrorCode::kAssistantNotInstalled, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(responseStatusFor(c.code), c.status);
    }
}

}  // namespace
}  // namespace quillora
