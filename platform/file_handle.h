// An open file: the stand-in for CreateFileW, GetFileSizeEx, SetFilePointerEx,
// ReadFile, WriteFile and CloseHandle as the file store uses them. Files are
// opened as bytes and shared with other openers for reading and writing.
//
// Each call answers the Windows error number the Windows call would report.
// A value type owned by one caller on one thread at a time; the destructor
// closes the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win32_error.h"

namespace quillora::platform {

class FileHandle {
  public:
    FileHandle() = default;
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // An existing file for reading. A folder is refused with
    // kErrorAccessDenied, as CreateFileW refuses one without backup semantics.
    static Win32Error openForReading(const std::string& path, FileHandle& out);
    // A file for writing, created (mode 0600: only its user reads it) or cut
    // to zero length.
    static Win32Error openForWriting(const std::string& path, FileHandle& out);

    bool isOpen() const { return fd_ >= 0; }
    // The file's length now.
    Win32Error size(std::uint64_t& out) const;
    // Reads from `offset` until `count` bytes are in or the file ends;
    // `done` says how many arrived.
    Win32Error readAt(std::uint64_t offset, void* buffer, std::size_t count,
                      std::size_t& done) const;
    // Writes all `count` bytes at the current position.
    Win32Error write(const void* data, std::size_t count);
    // Closes the file; a failure to write out what was buffered shows here.
    Win32Error close();

  private:
    friend class RootedFolder;
    explicit FileHandle(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace quillora::platform
