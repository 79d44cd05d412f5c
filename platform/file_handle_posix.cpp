/*
 * Wraps one POSIX descriptor, -1 when closed, and maps each failure through lastWin32Error to a
 * Windows error number. Move construction and move assignment hand the descriptor over and leave
 * the source at -1, so exactly one object closes it. Reads use pread at an explicit offset and
 * never move the file position, while write goes to the current position, so reads and writes on
 * one handle do not disturb each other.
 */
#include "platform/file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/win32_error.h"

namespace quillora::platform {

FileHandle::~FileHandle() {
    // A destructor has nobody to tell; a caller that cares closes first.
    (void)close();
}

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        (void)close();  // as the destructor: nobody to tell
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Win32Error FileHandle::openForReading(const std::string& path, FileHandle& out) {
    // Non-blocking so that opening a named pipe never waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return lastWin32Error();
    struct stat info {};
    // A folder opens without error read-only on POSIX, so fstat catches it here and it is refused
    // as CreateFileW would.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return kErrorAccessDenied;
    }
    // Blocking mode comes back after the open, so later reads of a pipe wait for data rather than
    // fail with EAGAIN.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    out = FileHandle(fd);
    return kErrorSuccess;
}

Win32Error FileHandle::openForWriting(const std::string& path, FileHandle& out) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return lastWin32Error();
    out = FileHandle(fd);
    return kErrorSuccess;
}

Win32Error FileHandle::size(std::uint64_t& out) const {
    struct stat info {};
    if (fstat(fd_, &info) != 0) return lastWin32Error();
    out = static_cast<std::uint64_t>(info.st_size);
    return kErrorSuccess;
}

Win32Error FileHandle::readAt(std::uint64_t offset, void* buffer, std::size_t count,
                              std::size_t& done) const {
    done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t got =
            pread(fd_, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return lastWin32Error();
        // Zero bytes means end of file: done then falls short of count while the result is still
        // success, and that shortfall is how the caller learns the file was shorter.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return kErrorSuccess;
}

Win32Error FileHandle::write(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const char*>(data);
    for (std::size_t done = 0; done < count;) {
        const ssize_t put = ::write(fd_, bytes + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return lastWin32Error();
        done += static_cast<std::size_t>(put);
    }
    return kErrorSuccess;
}

Win32Error FileHandle::close() {
    if (fd_ < 0) return kErrorSuccess;
    const int result = ::close(std::exchange(fd_, -1));
    // EINTR from close counts as success; on Linux the descriptor is released anyway, and a retry
    // could close a number already reused.
    return result == 0 || errno == EINTR ? kErrorSuccess : lastWin32Error();
}

}  // namespace quillora::platform
