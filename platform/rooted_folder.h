// A folder that every operation stays beneath: the stand-in for the file
// calls made on paths that a page chose (the file store, the playlists'
// links). Paths are relative to the folder with "/" between their parts;
// empty parts and "." are skipped, ".." is refused (kErrorBadPathname).
//
// No symbolic link is ever followed: a link anywhere on the way, the last
// part included, is reported as a missing file (kErrorFileNotFound), so
// nothing that a link points at is read, written, linked or removed. The
// kernel resolves paths with openat2(RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS)
// where it can (Linux 5.6 and later); older kernels are walked one folder at
// a time with O_NOFOLLOW.
//
// Files are replaced whole: written to a partial file in the same folder
// (named kPartialFilePrefix + random letters, mode 0600), synced and renamed
// over the old one, so a failed or interrupted write leaves the old file.
// Partial files are missing to every operation; the next writer into a
// folder, or removeLeftovers() for the whole tree, removes those that a
// killed writer left (the folder's flock() tells a live writer's from a dead
// one's). Folders are created with mode 0700.
//
// Each call answers the Windows error number the Windows call would report.
// A value type owned by one caller and used on one thread at a time; it
// holds the folder open, so the folder it was opened on stays the one used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_handle.h"
#include "platform/win32_error.h"

namespace quillora::platform {

inline constexpr std::string_view kPartialFilePrefix = ".~partial-";

class RootedFolder {
  public:
    // How paths below the folder are resolved; tests choose the walk that
    // older kernels get.
    enum class Resolution { Automatic, StepByStep };

    RootedFolder() = default;
    ~RootedFolder();
    RootedFolder(RootedFolder&& other) noexcept;
    RootedFolder& operator=(RootedFolder&& other) noexcept;
    RootedFolder(const RootedFolder&) = delete;
    RootedFolder& operator=(const RootedFolder&) = delete;

    // Opens the folder `path` itself (which may be reached through links).
    static Win32Error open(const std::string& path, RootedFolder& out,
                           Resolution resolution = Resolution::Automatic);

    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // An existing file for reading; a folder is kErrorAccessDenied.
    Win32Error openForReading(const std::string& relative, FileHandle& out) const;
    // The folder and its missing parents (mode 0700).
    Win32Error createFolders(const std::string& relative) const;
    // Puts a file of these bytes (mode 0600) in place of what the name held.
    // kErrorOpenFailed when the name is a folder or no partial file can be
    // created beside it; a failure after that (a full disk: kErrorDiskFull)
    // leaves the old file as it was.
    Win32Error replaceFile(const std::string& relative, const void* data, std::size_t length) const;
    // A file, or a folder with everything in it (links inside are removed,
    // not followed). The empty path removes the folder itself.
    Win32Error remove(const std::string& relative) const;
    // A hard link named `name` in `folder` to the file at `relative`, which
    // must be a regular file; kErrorAlreadyExists when the name is taken.
    Win32Error linkInto(const std::string& relative, const RootedFolder& folder,
                        const std::string& name) const;

    // Removes the partial files that killed writers left anywhere below the
    // folder; a folder where a writer is at work keeps its own.
    void removeLeftovers() const;

  private:
    int fd_ = -1;
    std::string path_;
    Resolution resolution_ = Resolution::Automatic;
};

}  // namespace quillora::platform
