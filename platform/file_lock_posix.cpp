// flock() locks belong to an open file description, so two FileLocks of one
// process on the same file exclude each other as two processes do, and the
// descriptor is opened close-on-exec so no child inherits the lock.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quillora::platform {

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Win32Error FileLock::tryAcquire(const std::string& path, FileLock& out) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return lastWin32Error();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const Win32Error error = errno == EWOULDBLOCK ? kErrorAlreadyExists : lastWin32Error();
        ::close(fd);
        return error;
    }
    out = FileLock(fd);
    return kErrorSuccess;
}

// A shared lock is refused exactly while an exclusive one is held; taken, it
// is given back at once by the close.
bool isFileLockHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace quillora::platform
