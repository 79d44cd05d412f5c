/*
 * Checks how errno values map to Win32 error codes, and that lastWin32Error maps the calling
 * thread's current errno. Several errno values share one code: EACCES, EPERM and EISDIR all map to
 * access denied.
 */
#include "platform/win32_error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace quillora::platform {
namespace {

TEST(Win32ErrorTest, ErrnoValuesBecomeTheErrorsWindowsReportsForTheSameFailure) {
    struct Case {
        int errnoValue;
        Win32Error expected;
    };
    const Case cases[] = {
        {0, kErrorSuccess},
        {ENOENT, kErrorFileNotFound},
        {ENOTDIR, kErrorPathNotFound},
        {EACCES, kErrorAccessDenied},
        {EPERM, kErrorAccessDenied},
        {EISDIR, kErrorAccessDenied},
        {EEXIST, kErrorAlreadyExists},
        {ENOSPC, kErrorDiskFull},
        {EMFILE, kErrorTooManyOpenFiles},
        {ENAMETOOLONG, kErrorBadPathname},
        {EINVAL, kErrorInvalidParameter},
        {EIO, kErrorGenFailure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errnoValue);
        EXPECT_EQ(win32ErrorFromErrno(c.errnoValue), c.expected);
    }
}

TEST(Win32ErrorTest, LastErrorReadsTheCallingThreadsErrno) {
    // errno is thread-local, so setting it right before the call decides the result.
    errno = ENOENT;
    EXPECT_EQ(lastWin32Error(), kErrorFileNotFound);
}

}  // namespace
}  // namespace quillora::platform
