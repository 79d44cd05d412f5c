#include "platform/rooted_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <utility>
#include <vector>

#include "platform/dir_handle.h"
#include "platform/folder_tree_posix.h"
#include "platform/unique_fd.h"
#include "platform/win32_error.h"

namespace quillora::platform {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Cleared once the kernel says it has no openat2().
std::atomic<bool> gKernelResolves{true};

struct Parts {
    Win32Error error = kErrorSuccess;
    std::vector<std::string> names;
};

// The parts of a relative path. A partial file is missing to every caller.
Parts split(const std::string& relative) {
    Parts parts;
    for (std::size_t start = 0; start <= relative.size();) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string name = relative.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == ".." || name.find('\0') != std::string::npos) {
            parts.error = kErrorBadPathname;
        } else if (name.starts_with(kPartialFilePrefix) && parts.error == kErrorSuccess) {
            parts.error = kErrorFileNotFound;
        }
        parts.names.push_back(name);
    }
    return parts;
}

// Meeting a link is meeting nothing: opened without following, a link at
// the end is ELOOP (a missing file) and one on the way ENOTDIR (a missing
// folder).
Win32Error resolveError() { return errno == ELOOP ? kErrorFileNotFound : lastWin32Error(); }

std::string joined(const std::vector<std::string>& names, std::size_t count) {
    std::string path = ".";
    for (std::size_t i = 0; i < count; ++i) path += "/" + names[i];
    return path;
}

// Opens the first `count` parts below `rootFd` with `flags`, following no
// link on the way or at the end.
Win32Error openBeneath(int rootFd, RootedFolder::Resolution resolution,
                       const std::vector<std::string>& names, std::size_t count, int flags,
                       UniqueFd& out) {
    flags |= O_CLOEXEC | O_NOFOLLOW;
    if (resolution == RootedFolder::Resolution::Automatic && gKernelResolves.load()) {
        open_how how{};
        how.flags = static_cast<__u64>(flags);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const std::string path = joined(names, count);
        for (;;) {
            const long fd = ::syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how);
            if (fd >= 0) {
                out.reset(static_cast<int>(fd));
                return kErrorSuccess;
            }
            if (errno == EINTR || errno == EAGAIN) continue;
            // A link met somewhere: the walk below says where, so that a
            // link on the way is a missing folder and one at the end a
            // missing file, as everywhere else.
            if (errno == ELOOP) break;
            if (errno != ENOSYS) return lastWin32Error();
            gKernelResolves = false;
            break;
        }
    }
    UniqueFd folder(::openat(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return lastWin32Error();
    for (std::size_t i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        const int partFlags = last ? flags : O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
        UniqueFd next(::openat(folder.get(), names[i].c_str(), partFlags));
        if (!next) return resolveError();
        folder = std::move(next);
    }
    out = std::move(folder);
    return kErrorSuccess;
}

bool writeAll(int fd, const void* data, std::size_t count) {
    const auto* bytes = static_cast<const char*>(data);
    for (std::size_t done = 0; done < count;) {
        const ssize_t put = ::write(fd, bytes + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

std::string partialName() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::string name(kPartialFilePrefix);
    for (int i = 0; i < 12; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

struct FolderEntries {
    std::vector<std::string> partials;  // partial files
    std::vector<std::string> folders;   // folders, links left out
};

FolderEntries entriesOf(int folderFd) {
    FolderEntries entries;
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return entries;
    const DirHandle dir(::fdopendir(listFd));
    if (!dir) {
        ::close(listFd);
        return entries;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (name.starts_with(kPartialFilePrefix)) {
            entries.partials.emplace_back(name);
            continue;
        }
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
            }
        }
        if (type == DT_DIR) entries.folders.emplace_back(name);
    }
    return entries;
}

// Removes the partial files in `folderFd`; called only while no writer
// works in it.
void removeLeftovers(int folderFd) {
    for (const auto& name : entriesOf(folderFd).partials) ::unlinkat(folderFd, name.c_str(), 0);
}

// The same in every folder below, one folder at a time; a folder where a
// writer is at work keeps its partial files.
void removeLeftoversBelow(int folderFd) {
    if (::flock(folderFd, LOCK_EX | LOCK_NB) == 0) {
        removeLeftovers(folderFd);
        ::flock(folderFd, LOCK_UN);
    }
    for (const auto& name : entriesOf(folderFd).folders) {
        const UniqueFd below(
            ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (below) removeLeftoversBelow(below.get());
    }
}

// Writers share the folder's lock while their partial file exists. A writer
// that finds the lock free takes it alone for a moment: every partial file
// then belongs to a writer that died, and goes. Where the file system has no
// locks nothing is removed, and the write goes on: the lock only keeps
// others from removing this writer's partial file, which would fail the
// write and leave the old file.
void lockForWriting(int folderFd) {
    if (::flock(folderFd, LOCK_EX | LOCK_NB) == 0) removeLeftovers(folderFd);
    while (::flock(folderFd, LOCK_SH) != 0 && errno == EINTR) {
    }
}

// Creates a new partial file in `folderFd`; its name goes to `name`.
Win32Error createPartial(int folderFd, std::string& name, UniqueFd& out) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = partialName();
        out.reset(::openat(folderFd, name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
        if (out) return kErrorSuccess;
        if (errno != EEXIST) break;
    }
    return kErrorOpenFailed;
}

// The error of the last call, or kErrorGenFailure when it left none.
Win32Error lastErrorOr() {
    const Win32Error error = lastWin32Error();
    return error == kErrorSuccess ? kErrorGenFailure : error;
}

}  // namespace

RootedFolder::~RootedFolder() {
    if (fd_ >= 0) ::close(fd_);
}

RootedFolder::RootedFolder(RootedFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      resolution_(other.resolution_) {}

RootedFolder& RootedFolder::operator=(RootedFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        resolution_ = other.resolution_;
    }
    return *this;
}

Win32Error RootedFolder::open(const std::string& path, RootedFolder& out, Resolution resolution) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return lastWin32Error();
    RootedFolder folder;
    folder.fd_ = fd;
    folder.path_ = path;
    folder.resolution_ = resolution;
    out = std::move(folder);
    return kErrorSuccess;
}

Win32Error RootedFolder::openForReading(const std::string& relative, FileHandle& out) const {
    const Parts parts = split(relative);
    if (parts.error != kErrorSuccess) return parts.error;
    UniqueFd fd;
    // Non-blocking so that opening a named pipe never waits for a writer.
    if (const auto error = openBeneath(fd_, resolution_, parts.names, parts.names.size(),
                                       O_RDONLY | O_NONBLOCK, fd);
        error != kErrorSuccess) {
        return error;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode)) return kErrorAccessDenied;
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    out = FileHandle(fd.release());
    return kErrorSuccess;
}

Win32Error RootedFolder::createFolders(const std::string& relative) const {
    const Parts parts = split(relative);
    if (parts.error != kErrorSuccess) return parts.error;
    UniqueFd folder(::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return lastWin32Error();
    for (const std::string& name : parts.names) {
        if (::mkdirat(folder.get(), name.c_str(), kFolderMode) != 0 && errno != EEXIST) {
            return lastWin32Error();
        }
        UniqueFd next(
            ::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) return resolveError();
        folder = std::move(next);
    }
    return kErrorSuccess;
}

Win32Error RootedFolder::replaceFile(const std::string& relative, const void* data,
                                     std::size_t length) const {
    const Parts parts = split(relative);
    if (parts.error != kErrorSuccess) return parts.error;
    if (parts.names.empty()) return kErrorOpenFailed;
    UniqueFd folder;
    if (const auto error = openBeneath(fd_, resolution_, parts.names, parts.names.size() - 1,
                                       O_RDONLY | O_DIRECTORY, folder);
        error != kErrorSuccess) {
        return error;
    }
    // A folder of that name cannot be opened for writing: it stays.
    struct stat existing {};
    if (::fstatat(folder.get(), parts.names.back().c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(existing.st_mode)) {
        return kErrorOpenFailed;
    }
    lockForWriting(folder.get());
    std::string partial;
    UniqueFd file;
    if (const auto error = createPartial(folder.get(), partial, file); error != kErrorSuccess)
        return error;
    Win32Error error = kErrorSuccess;
    if (!writeAll(file.get(), data, length) || ::fsync(file.get()) != 0 ||
        ::close(file.release()) != 0 ||
        ::renameat(folder.get(), partial.c_str(), folder.get(), parts.names.back().c_str()) != 0) {
        error = lastErrorOr();
        ::unlinkat(folder.get(), partial.c_str(), 0);
        return error;
    }
    ::fsync(folder.get());
    return kErrorSuccess;  // closing the folder releases its lock
}

Win32Error RootedFolder::remove(const std::string& relative) const {
    const Parts parts = split(relative);
    if (parts.error != kErrorSuccess) return parts.error;
    if (parts.names.empty()) return removeAt(AT_FDCWD, path_.c_str());
    UniqueFd folder;
    if (const auto error = openBeneath(fd_, resolution_, parts.names, parts.names.size() - 1,
                                       O_RDONLY | O_DIRECTORY, folder);
        error != kErrorSuccess) {
        return error;
    }
    const char* name = parts.names.back().c_str();
    struct stat info {};
    if (::fstatat(folder.get(), name, &info, AT_SYMLINK_NOFOLLOW) != 0) return lastWin32Error();
    if (S_ISLNK(info.st_mode)) return kErrorFileNotFound;
    return removeAt(folder.get(), name);
}

void RootedFolder::removeLeftovers() const {
    const UniqueFd folder(::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) removeLeftoversBelow(folder.get());
}

Win32Error RootedFolder::linkInto(const std::string& relative, const RootedFolder& folder,
                                  const std::string& name) const {
    const Parts parts = split(relative);
    if (parts.error != kErrorSuccess) return parts.error;
    const Parts linkName = split(name);
    if (linkName.error != kErrorSuccess) return linkName.error;
    if (parts.names.empty() || linkName.names.size() != 1 || linkName.names[0] != name) {
        return kErrorBadPathname;
    }
    UniqueFd source;
    if (const auto error = openBeneath(fd_, resolution_, parts.names, parts.names.size() - 1,
                                       O_RDONLY | O_DIRECTORY, source);
        error != kErrorSuccess) {
        return error;
    }
    const char* sourceName = parts.names.back().c_str();
    struct stat info {};
    if (::fstatat(source.get(), sourceName, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return lastWin32Error();
    }
    if (S_ISLNK(info.st_mode)) return kErrorFileNotFound;
    if (!S_ISREG(info.st_mode)) return kErrorAccessDenied;
    // Flags 0: a link that appeared meanwhile would be linked itself, never
    // what it points at.
    if (::linkat(source.get(), sourceName, folder.fd_, name.c_str(), 0) != 0) {
        return lastWin32Error();
    }
    return kErrorSuccess;
}

}  // namespace quillora::platform
