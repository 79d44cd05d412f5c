/*
 * POSIX versions of the platform file calls, each answering a Windows error number from
 * lastWin32Error or a fixed kError constant. Tree deletion goes through removeAt, which walks
 * folders by descriptor and removes symbolic links instead of following them. moveFile renames
 * without replacing and falls back to copyThenRemove across file systems, and moveToFreeName
 * retries it under numbered names.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/dir_handle.h"
#include "platform/folder_tree_posix.h"
#include "platform/win32_error.h"

namespace quillora::platform {
// Recurses once per folder level. Each child is removed relative to the open folder's descriptor,
// then the emptied folder itself is removed with AT_REMOVEDIR. The first failure ends the walk and
// is returned, and whatever was not yet removed stays.
Win32Error removeAt(int parentFd, const char* name) {
    struct stat info {};
    if (fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return lastWin32Error();
    if (!S_ISDIR(info.st_mode)) {
        return unlinkat(parentFd, name, 0) == 0 ? kErrorSuccess : lastWin32Error();
    }
    // If name is a link by the time of this open, O_NOFOLLOW makes the open fail instead of
    // descending through it.
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return lastWin32Error();
    DirHandle dir(fdopendir(fd));
    if (!dir) {
        const auto error = lastWin32Error();
        // fdopendir failed, so the descriptor is still ours to close. Once fdopendir succeeds, the
        // descriptor belongs to dir.
        close(fd);
        return error;
    }
    while (dirent* entry = readdir(dir.get())) {
        const std::string child = entry->d_name;
        if (child == "." || child == "..") continue;
        if (auto error = removeAt(dirfd(dir.get()), child.c_str()); error != kErrorSuccess) {
            return error;
        }
    }
    return unlinkat(parentFd, name, AT_REMOVEDIR) == 0 ? kErrorSuccess : lastWin32Error();
}

namespace {

// Creates `to` exclusively with the source's permission bits. It copies in 64 KiB reads, repeating
// writes until each read is fully written, then syncs. Only after that does it unlink `from`. On
// any failure the partial copy is unlinked and `from` is kept.
Win32Error copyThenRemove(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return lastWin32Error();
    struct stat info {};
    fstat(in, &info);
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
    if (out < 0) {
        const auto error = lastWin32Error();
        close(in);
        return error;
    }
    char buffer[65536];
    ssize_t got = 0;
    Win32Error error = kErrorSuccess;
    while ((got = read(in, buffer, sizeof buffer)) > 0 && error == kErrorSuccess) {
        const auto size = static_cast<std::size_t>(got);
        for (std::size_t done = 0; done < size;) {
            const ssize_t put = write(out, buffer + done, size - done);
            if (put < 0) {
                error = lastWin32Error();
                break;
            }
            done += static_cast<std::size_t>(put);
        }
    }
    if (got < 0 && error == kErrorSuccess) error = lastWin32Error();
    if (fsync(out) != 0 && error == kErrorSuccess) error = lastWin32Error();
    close(in);
    close(out);
    if (error != kErrorSuccess) {
        unlink(to.c_str());
        return error;
    }
    return unlink(from.c_str()) == 0 ? kErrorSuccess : lastWin32Error();
}

}  // namespace

Win32Error createDirectory(const std::string& path) {
    return mkdir(path.c_str(), 0700) == 0 ? kErrorSuccess : lastWin32Error();
}

Win32Error makePrivate(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return lastWin32Error();
    // A file at 0644 becomes 0600 and a folder at 0755 becomes 0700. One already exactly so is not
    // touched. stat follows links, so the target of a link is the one changed.
    const mode_t mode = S_ISDIR(info.st_mode) ? 0700 : 0600;
    if ((info.st_mode & 07777) == mode) return kErrorSuccess;
    return chmod(path.c_str(), mode) == 0 ? kErrorSuccess : lastWin32Error();
}

Win32Error deleteTree(const std::string& path) {
    if (path.empty()) return kErrorFileNotFound;
    return removeAt(AT_FDCWD, path.c_str());
}

Win32Error deleteFile(const std::string& path) {
    struct stat info {};
    // lstat means a link to a folder is unlinked itself, while a real folder is refused with
    // access denied. When lstat fails, unlink reports its own error.
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return kErrorAccessDenied;
    return unlink(path.c_str()) == 0 ? kErrorSuccess : lastWin32Error();
}

bool pathExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool canOpenForReading(const std::string& path) {
    // O_NONBLOCK keeps open from waiting on a FIFO. Anything that opens and is not a folder
    // counts.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    const bool isFile = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    close(fd);
    return isFile;
}

Win32Error moveFile(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return kErrorSuccess;
    }
    // EINVAL or ENOSYS means RENAME_NOREPLACE is not available here. If the plain rename also
    // fails, its errno goes on to the EXDEV check.
    if (errno == EINVAL || errno == ENOSYS) {
        // The file system cannot rename without replacing: check, then rename.
        struct stat info {};
        if (lstat(to.c_str(), &info) == 0) return kErrorAlreadyExists;
        if (rename(from.c_str(), to.c_str()) == 0) return kErrorSuccess;
    }
    if (errno == EXDEV) return copyThenRemove(from, to);
    return lastWin32Error();
}

namespace {

constexpr int kMaxNumberedNames = 100;

// "a/b.txt" numbered 2 is "a/b (2).txt"; a name's leading "." is no
// extension.
std::string numberedName(const std::string& path, int number) {
    const std::size_t nameStart = path.rfind('/') + 1;
    std::size_t dot = path.rfind('.');
    // A dot in a folder part lies before nameStart, so "a.d/b" numbered 2 is "a.d/b (2)". With no
    // '/', rfind gives npos and nameStart wraps to 0.
    if (dot == std::string::npos || dot <= nameStart) dot = path.size();
    return path.substr(0, dot) + " (" + std::to_string(number) + ")" + path.substr(dot);
}

}  // namespace

// Tries `to`, then " (1)" through " (100)", 101 names in all. Only kErrorAlreadyExists moves on to
// the next name; any other result is returned at once. movedTo is set only on success.
Win32Error moveToFreeName(const std::string& from, const std::string& to, std::string& movedTo) {
    for (int number = 0; number <= kMaxNumberedNames; ++number) {
        const std::string candidate = number == 0 ? to : numberedName(to, number);
        const Win32Error error = moveFile(from, candidate);
        if (error == kErrorAlreadyExists) continue;
        if (error == kErrorSuccess) movedTo = candidate;
        return error;
    }
    return kErrorAlreadyExists;
}

// Appends to `names` without clearing it, in readdir order, with "." and ".." included.
Win32Error listFolder(const std::string& path, std::vector<std::string>& names) {
    DirHandle dir(opendir(path.c_str()));
    if (!dir) return lastWin32Error();
    while (dirent* entry = readdir(dir.get())) names.emplace_back(entry->d_name);
    return kErrorSuccess;
}

}  // namespace quillora::platform
