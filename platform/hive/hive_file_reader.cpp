#include "platform/hive/hive_file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"

namespace quillora::platform::hive {

namespace {

HiveFileRead refused(Win32Error error, const char* reason) { return {error, false, reason}; }

HiveFileRead notARegularFile(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return refused(kErrorAccessDenied, kFolderReason);
    return refused(kErrorBadFileType, kNotARegularFileReason);
}

// Taken at once, before a close can change errno.
HiveFileRead failedCall() {
    const int error = errno;
    return {win32ErrorFromErrno(error), error == ENOENT || error == ENOTDIR, std::strerror(error)};
}

}  // namespace

HiveFileRead readHiveFile(const std::string& path, std::string& out, struct stat& info,
                          std::size_t limit) {
    // Checked before opening too, so that no device is ever opened.
    if (::stat(path.c_str(), &info) != 0) return failedCall();
    if (!S_ISREG(info.st_mode)) return notARegularFile(info);
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return failedCall();
    // What was opened may not be what was checked: look at the descriptor.
    if (::fstat(fd.get(), &info) != 0) return failedCall();
    if (!S_ISREG(info.st_mode)) return notARegularFile(info);
    if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > limit)
        return refused(kErrorFileTooLarge, kTooLargeReason);

    // Read to past the limit, so that a file that grew meanwhile is caught.
    std::string text;
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failedCall();
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > limit) return refused(kErrorFileTooLarge, kTooLargeReason);
    }
    out = std::move(text);
    return {};
}

}  // namespace quillora::platform::hive
