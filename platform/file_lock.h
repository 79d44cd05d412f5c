// A lock on a file, shared by every process of the machine: the stand-in for
// a named mutex (CreateMutexW) that one program holds for its whole life so
// that a second copy of it sees the first. The lock is an advisory whole-file
// lock (flock), so the kernel gives it up when the holder ends, however it
// ends: no stale lock survives a crash.
//
// A FileLock is owned by whoever acquired it and held until it goes; it is
// move-only and used by one thread at a time. isFileLockHeld() is free of
// state; any thread.
#pragma once

#include <string>

#include "platform/win32_error.h"

namespace quillora::platform {

class FileLock {
  public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock on `path` (created, private to the user, when missing)
    // without waiting. kErrorAlreadyExists when someone else holds it, as
    // CreateMutexW reports a mutex that exists; the error of the open
    // otherwise (kErrorFileNotFound for a missing folder). `out` is replaced
    // only on success.
    static Win32Error tryAcquire(const std::string& path, FileLock& out);

    bool held() const { return fd_ >= 0; }

  private:
    explicit FileLock(int fd) : fd_(fd) {}

    int fd_ = -1;
};

// True when some FileLock holds `path` now, in any process (this one
// included). A missing file is held by nobody. The answer can be outdated
// as soon as it is given: a caller that must be alone takes the lock.
bool isFileLockHeld(const std::string& path);

}  // namespace quillora::platform
