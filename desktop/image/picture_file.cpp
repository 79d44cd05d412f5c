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
    platform::UniqueFd fd(::open(path.c_str(), flags));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0) {
        file.reason_ = std::strerror(errno);
    } else if (S_ISDIR(status.st_mode)) {
        file.reason_ = std::strerror(EISDIR);
    } else if (!S_ISREG(status.st_mode)) {
        file.reason_ = "not a regular file";
    } else {
        file.fd_ = std::move(fd);
    }
    return file;
}

bool PictureFile::readAll(std::vector<std::uint8_t>& content, std::size_t limit) {
    if (!fd_) return false;
    // The size now is only a first guess: the file may still grow or
    // shrink while it is read.
    struct stat status {};
    std::size_t guess = std::size_t{1} << 20;
    if (::fstat(fd_.get(), &status) == 0 && status.st_size >= 0) {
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
        const ssize_t got = ::read(fd_.get(), content.data() + used, content.size() - used);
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
