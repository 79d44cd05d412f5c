/*
 * Opens a name only after checking that a regular file is there, first by name and again on the
 * open descriptor, and reads it whole under a size limit. Every failure goes through refuse, which
 * closes the descriptor and records why, so isOpen, refusal and systemError always agree.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace quillora::platform {

namespace {

FileRefusal refusalFor(const struct stat& status) {
    if (S_ISREG(status.st_mode)) return FileRefusal::None;
    return S_ISDIR(status.st_mode) ? FileRefusal::Folder : FileRefusal::NotRegular;
}

}  // namespace

bool RegularFile::refuse(FileRefusal why, int error) {
    fd_ = UniqueFd();
    refusal_ = why;
    systemError_ = error;
    return false;
}

RegularFile RegularFile::open(const std::string& path, FinalLink link) {
    RegularFile file;
    const bool follow = link == FinalLink::Follow;
    struct stat before {};
    // With FinalLink::Refuse, lstat sees a final link as a link rather than as its target.
    if ((follow ? ::stat(path.c_str(), &before) : ::lstat(path.c_str(), &before)) != 0) {
        file.refuse(FileRefusal::SystemError, errno);
        return file;
    }
    // A refused link is left to the open, which names it (ELOOP).
    if (!S_ISLNK(before.st_mode) && refusalFor(before) != FileRefusal::None) {
        file.refuse(refusalFor(before));
        return file;
    }
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow ? 0 : O_NOFOLLOW);
    UniqueFd fd(::open(path.c_str(), flags));
    if (!fd || ::fstat(fd.get(), &file.status_) != 0) {
        file.refuse(FileRefusal::SystemError, errno);
    } else if (refusalFor(file.status_) != FileRefusal::None) {
        file.refuse(refusalFor(file.status_));
    } else {
        file.fd_ = std::move(fd);
    }
    return file;
}

template <class Bytes>
bool RegularFile::readInto(Bytes& out, std::size_t limit) {
    if (!fd_) return false;
    // The size from fstat is checked first, so a file already over the limit is refused without
    // being read.
    if (status_.st_size < 0 || static_cast<std::size_t>(status_.st_size) > limit)
        return refuse(FileRefusal::TooLarge);
    // The size is only a first guess: the file may grow or shrink while it
    // is read, so the read goes on to its end, or to a byte past the limit.
    Bytes content(std::min(static_cast<std::size_t>(status_.st_size), limit) + 1, 0);
    std::size_t used = 0;
    for (;;) {
        if (used == content.size()) {
            if (used > limit) return refuse(FileRefusal::TooLarge);
            // Growth is capped at limit + 1, one byte more than allowed, so going over is caught
            // when that buffer fills.
            content.resize(std::min(used * 2, limit + 1));
        }
        const ssize_t got = ::read(fd_.get(), content.data() + used, content.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return refuse(FileRefusal::SystemError, errno);
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    content.resize(used);
    out = std::move(content);
    return true;
}

bool RegularFile::readAll(std::string& out, std::size_t limit) { return readInto(out, limit); }

bool RegularFile::readAll(std::vector<std::uint8_t>& out, std::size_t limit) {
    return readInto(out, limit);
}

}  // namespace quillora::platform
