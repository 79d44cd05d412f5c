// Reading the files a hive is kept in (the hive itself, its write counts)
// without trusting what is found at their names.
//
// Only a regular file is read (a platform::RegularFile; a symbolic link that
// leads to one is followed, as users link their dotfiles), and no more than
// kMaxHiveFileBytes of it.
//
// No state; any thread.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "platform/win32_error.h"

namespace quillora::platform::hive {

// The most a hive file may hold: 16 MiB, far above any real hive (the
// values a page may store are bounded well below it). A larger file is not
// read, and no write makes a hive larger (updateHive refuses it).
inline constexpr std::size_t kMaxHiveFileBytes = 16 * 1024 * 1024;

// Why a file was refused, for the log and the registry tool.
inline constexpr const char* kNotARegularFileReason =
    "it is not a regular file: a FIFO or device is in its place";
inline constexpr const char* kFolderReason = "it is a folder, not a file";
inline constexpr const char* kTooLargeReason =
    "it is larger than 16 MiB, the most a hive file may hold";

struct HiveFileRead {
    // kErrorSuccess; kErrorAccessDenied for a folder (as opening one as a
    // file is on Windows); kErrorBadFileType for anything else that is not a
    // regular file; kErrorFileTooLarge past the limit; else the error of the
    // failing call.
    Win32Error error = kErrorSuccess;
    bool missing = false;  // nothing is there (or a folder on the way is not one)
    std::string reason;    // why it was not read, in words for the log
};

// Reads the whole regular file at `path` into `out` and its status into
// `info`; `out` is left alone unless it succeeds.
HiveFileRead readHiveFile(const std::string& path, std::string& out, struct stat& info,
                          std::size_t limit = kMaxHiveFileBytes);

}  // namespace quillora::platform::hive
