/*
 * Maps POSIX errno values onto the Windows numbers from the header, several errno values sharing
 * one number; 0 becomes kErrorSuccess and any value not listed becomes kErrorGenFailure.
 */
#include "platform/win32_error.h"

#include <cerrno>

namespace quillora::platform {

Win32Error win32ErrorFromErrno(int errnoValue) {
    switch (errnoValue) {
        case 0:
            return kErrorSuccess;
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
            return kErrorPathNotFound;  // a prefix of the path is not a folder
        case EMFILE:
        case ENFILE:
            return kErrorTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        // A folder where a file was expected is reported as access denied, not as a bad file type.
        case EISDIR:
            return kErrorAccessDenied;
        case EBADF:
            return kErrorInvalidHandle;
        case EXDEV:
            return kErrorNotSameDevice;
        case EBUSY:
        case ETXTBSY:
            return kErrorSharingViolation;
        case EINVAL:
            return kErrorInvalidParameter;
        case ENOSPC:
        case EDQUOT:
            return kErrorDiskFull;
        case ENOSYS:
        case ENOTSUP:
            return kErrorCallNotImplemented;
        case ENOTEMPTY:
            return kErrorDirNotEmpty;
        case ENAMETOOLONG:
        case ELOOP:
            return kErrorBadPathname;
        case EEXIST:
            return kErrorAlreadyExists;
        default:
            return kErrorGenFailure;
    }
}

// Reads errno at the moment of the call, so it must come right after the failing call, before
// anything else can overwrite errno.
Win32Error lastWin32Error() { return win32ErrorFromErrno(errno); }

}  // namespace quillora::platform
