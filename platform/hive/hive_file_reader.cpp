/*
 * Reads a hive file through RegularFile, which refuses folders, non-regular files and files past
 * the limit, and turns any refusal or system error into a HiveFileRead with a Windows error code,
 * a missing flag and a reason in words.
 */
#include "platform/hive/hive_file_reader.h"

#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"

namespace quillora::platform::hive {

namespace {

HiveFileRead refusedRead(const RegularFile& file) {
    switch (file.refusal()) {
        case FileRefusal::None:
            return {};
        case FileRefusal::Folder:
            return {kErrorAccessDenied, false, kFolderReason};
        case FileRefusal::NotRegular:
            return {kErrorBadFileType, false, kNotARegularFileReason};
        case FileRefusal::TooLarge:
            return {kErrorFileTooLarge, false, kTooLargeReason};
        case FileRefusal::SystemError:
            break;
    }
    // Only a system error gets here; ENOENT or ENOTDIR marks the file as missing rather than
    // unreadable.
    const int error = file.systemError();
    return {win32ErrorFromErrno(error), error == ENOENT || error == ENOTDIR, std::strerror(error)};
}

}  // namespace

HiveFileRead readHiveFile(const std::string& path, std::string& out, struct stat& info,
                          std::size_t limit) {
    RegularFile file = RegularFile::open(path, FinalLink::Follow);
    if (!file.isOpen()) return refusedRead(file);
    info = file.status();
    if (!file.readAll(out, limit)) return refusedRead(file);
    return {};
}

}  // namespace quillora::platform::hive
