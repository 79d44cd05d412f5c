#include "desktop/image/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace quillora::desktop {

PictureFile PictureFile::open(const std::string& path, PictureSource source) {
    PictureFile file;
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (source == PictureSource::FolderListing) flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        file.reason_ = std::strerror(errno);
        return file;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        file.reason_ = std::strerror(errno);
        ::close(fd);
        return file;
    }
    if (S_ISDIR(status.st_mode)) {
        file.reason_ = std::strerror(EISDIR);
        ::close(fd);
        return file;
    }
    if (!S_ISREG(status.st_mode)) {
        file.reason_ = "not a regular file";
        ::close(fd);
        return file;
    }
    file.fd_ = fd;
    return file;
}

PictureFile::PictureFile(PictureFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), reason_(std::move(other.reason_)) {}

PictureFile& PictureFile::operator=(PictureFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        reason_ = std::move(other.reason_);
    }
    return *this;
}

PictureFile::~PictureFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool PictureFile::readAll(std::vector<std::uint8_t>& content, std::size_t limit) {
    if (fd_ < 0) return false;
    // The size now is only a first guess: the file may still grow or
    // shrink while it is read.
    struct stat status {};
    std::size_t guess = std::size_t{1} << 20;
    if (::fstat(fd_, &status) == 0 && status.st_size >= 0) {
        guess = static_cast<std::size_t>(status.st_size) + 1;
    }
    content.resize(std::min(guess, limit + 1));
    std::size_t used = 0;
    for (;;) {
        if (used == content.size()) {
            if (used > limit) {
                reason_ = "too large";
                return false;
            }
            content.resize(std::min(used * 2, limit + 1));
        }
        const ssize_t got = ::read(fd_, content.data() + used, content.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason_ = std::strerror(errno);
            return false;
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    content.resize(used);
    return true;
}

}  // namespace quillora::desktop
