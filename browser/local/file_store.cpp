#include "browser/local/file_store.h"

#include <algorithm>
#include <filesystem>

#include "common/data_folder.h"
#include "common/files.h"
#include "platform/file_handle.h"
#include "platform/win32_error.h"

namespace quillora {
namespace {

ErrorCode openForReading(const std::string& path, platform::FileHandle& file, std::uint64_t& size) {
    if (platform::FileHandle::openForReading(path, file) != platform::kErrorSuccess) {
        return error::kNotFound;
    }
    if (file.size(size) != platform::kErrorSuccess) return error::kNotFound;
    return size > kMaxStoredFileSize ? error::kNotSupported : error::kSuccess;
}

}  // namespace

ErrorCode FileStore::rootPath(std::string& out) const {
    std::string localAppData;
    if (const ErrorCode code = localAppDataPath(localAppData); code != error::kSuccess) return code;
    out = DataFolder(localAppData).fileStoreFolder();
    return error::kSuccess;
}

ErrorCode FileStore::resolvePath(const std::string& relativePath, std::string& out) const {
    std::string full;
    if (const ErrorCode code = rootPath(full); code != error::kSuccess) return code;
    // On Windows "\" separates folders; read it so here too.
    std::string relative = relativePath;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (!relative.starts_with('/')) full += '/';
    full += relative;
    if (full.size() > 1 && full.find("..") != std::string::npos) return error::kBadPath;
    // The system calls would end the path at a zero byte and name another file.
    if (full.find('\0') != std::string::npos) return error::kBadPath;
    if (!fitsPathBuffer(full)) return error::kBadPath;
    out = std::move(full);
    return error::kSuccess;
}

ErrorCode FileStore::fileSize(const std::string& relativePath, std::uint32_t& out) const {
    std::string full;
    if (const ErrorCode code = resolvePath(relativePath, full); code != error::kSuccess) return code;
    platform::FileHandle file;
    std::uint64_t size = 0;
    const ErrorCode code = openForReading(full, file, size);
    if (code == error::kNotSupported) return code;
    out = code == error::kSuccess ? static_cast<std::uint32_t>(size) : 0xFFFFFFFF;
    return error::kSuccess;
}

ErrorCode FileStore::readRange(const std::string& relativePath, Bytes& out, std::uint32_t start,
                               std::uint32_t end) const {
    std::string full;
    if (const ErrorCode code = resolvePath(relativePath, full); code != error::kSuccess) return code;
    platform::FileHandle file;
    std::uint64_t size = 0;
    if (const ErrorCode code = openForReading(full, file, size); code != error::kSuccess) {
        return code;
    }
    if (start >= size || (end != 0 && (end <= start || end >= size))) return error::kBadArguments;
    const std::uint64_t count = end != 0 ? std::uint64_t{end} - start + 1 : size - start;
    Bytes bytes(count);
    std::size_t done = 0;
    if (file.readAt(start, bytes.data(), bytes.size(), done) != platform::kErrorSuccess ||
        done != count) {
        // The file changed under us: send nothing rather than bytes not read.
        return error::kFailure;
    }
    out = std::move(bytes);
    return error::kSuccess;
}

ErrorCode FileStore::writeFile(const std::string& relativePath, const std::uint8_t* data,
                               std::size_t length) const {
    std::string full;
    if (const ErrorCode code = resolvePath(relativePath, full); code != error::kSuccess) return code;
    const std::string folder = full.substr(0, full.rfind('/'));
    if (const ErrorCode code = createDirectories(folder); code != error::kSuccess) return code;
    platform::FileHandle file;
    if (platform::FileHandle::openForWriting(full, file) != platform::kErrorSuccess) {
        return error::kFileNotOpened;
    }
    if (length != 0) {
        if (const auto failure = file.write(data, length); failure != platform::kErrorSuccess) {
            return errorFromWin32(failure);
        }
    }
    return errorFromWin32(file.close());
}

ErrorCode FileStore::remove(const std::string& relativePath) const {
    std::string full;
    if (const ErrorCode code = resolvePath(relativePath, full); code != error::kSuccess) return code;
    std::error_code ignored;
    if (std::filesystem::is_directory(full, ignored)) return deleteTree(full);
    return deleteFile(full);
}

}  // namespace quillora
