#include "browser/local/file_store.h"

#include <algorithm>
#include <mutex>

#include "common/data_folder.h"
#include "common/files.h"
#include "platform/file_handle.h"
#include "platform/win32_error.h"

namespace quillora {
namespace {

ErrorCode openForReading(const platform::RootedFolder& root, const std::string& relative,
                         platform::FileHandle& file, std::uint64_t& size) {
    if (root.openForReading(relative, file) != platform::kErrorSuccess) return ErrorCode::kNotFound;
    if (file.size(size) != platform::kErrorSuccess) return ErrorCode::kNotFound;
    return size > kMaxStoredFileSize ? ErrorCode::kNotSupported : ErrorCode::kSuccess;
}

}  // namespace

ErrorCode FileStore::rootPath(std::string& out) const {
    std::string localAppData;
    if (const ErrorCode code = localAppDataPath(localAppData); code != ErrorCode::kSuccess)
        return code;
    out = DataFolder(localAppData).fileStoreFolder();
    return ErrorCode::kSuccess;
}

ErrorCode FileStore::resolvePath(const std::string& relativePath, std::string& out) const {
    std::string full;
    if (const ErrorCode code = rootPath(full); code != ErrorCode::kSuccess) return code;
    // On Windows "\" separates folders; read it so here too.
    std::string relative = relativePath;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (!relative.starts_with('/')) full += '/';
    full += relative;
    if (full.size() > 1 && full.find("..") != std::string::npos) return ErrorCode::kBadPath;
    // The system calls would end the path at a zero byte and name another file.
    if (full.find('\0') != std::string::npos) return ErrorCode::kBadPath;
    if (!fitsPathBuffer(full)) return ErrorCode::kBadPath;
    out = std::move(full);
    return ErrorCode::kSuccess;
}

ErrorCode FileStore::openStore(const std::string& relativePath, bool create,
                               platform::RootedFolder& root, std::string& relative) const {
    std::string full;
    if (const ErrorCode code = resolvePath(relativePath, full); code != ErrorCode::kSuccess)
        return code;
    std::string folder;
    if (const ErrorCode code = rootPath(folder); code != ErrorCode::kSuccess) return code;
    if (create) {
        if (const ErrorCode code = createDirectories(folder); code != ErrorCode::kSuccess)
            return code;
    }
    if (const auto failure = platform::RootedFolder::open(folder, root);
        failure != platform::kErrorSuccess) {
        return errorFromWin32(failure);
    }
    // Partial files of a run that was killed are removed once per run, by
    // the first request that finds the store.
    static std::once_flag swept;
    std::call_once(swept, [&root] { root.removeLeftovers(); });
    relative = full.substr(folder.size());
    return ErrorCode::kSuccess;
}

ErrorCode FileStore::fileSize(const std::string& relativePath, std::uint32_t& out) const {
    platform::RootedFolder root;
    std::string relative;
    const ErrorCode opened = openStore(relativePath, false, root, relative);
    if (opened == ErrorCode::kNotFound) {
        out = 0xFFFFFFFF;
        return ErrorCode::kSuccess;
    }
    if (opened != ErrorCode::kSuccess) return opened;
    platform::FileHandle file;
    std::uint64_t size = 0;
    const ErrorCode code = openForReading(root, relative, file, size);
    if (code == ErrorCode::kNotSupported) return code;
    out = code == ErrorCode::kSuccess ? static_cast<std::uint32_t>(size) : 0xFFFFFFFF;
    return ErrorCode::kSuccess;
}

ErrorCode FileStore::readRange(const std::string& relativePath, Bytes& out, std::uint32_t start,
                               std::uint32_t end) const {
    platform::RootedFolder root;
    std::string relative;
    if (const ErrorCode code = openStore(relativePath, false, root, relative);
        code != ErrorCode::kSuccess) {
        return code;
    }
    platform::FileHandle file;
    std::uint64_t size = 0;
    if (const ErrorCode code = openForReading(root, relative, file, size);
        code != ErrorCode::kSuccess) {
        return code;
    }
    if (start >= size || (end != 0 && (end <= start || end >= size)))
        return ErrorCode::kBadArguments;
    const std::uint64_t count = end != 0 ? std::uint64_t{end} - start + 1 : size - start;
    Bytes bytes(count);
    std::size_t done = 0;
    if (file.readAt(start, bytes.data(), bytes.size(), done) != platform::kErrorSuccess ||
        done != count) {
        // The file changed under us: send nothing rather than bytes not read.
        return ErrorCode::kFailure;
    }
    out = std::move(bytes);
    return ErrorCode::kSuccess;
}

// The new bytes replace the old file only once they are all on disk: a full
// disk or a killed process leaves the file as it was.
ErrorCode FileStore::writeFile(const std::string& relativePath, const std::uint8_t* data,
                               std::size_t length) const {
    platform::RootedFolder root;
    std::string relative;
    if (const ErrorCode code = openStore(relativePath, true, root, relative);
        code != ErrorCode::kSuccess) {
        return code;
    }
    const std::string folder = relative.substr(0, relative.rfind('/'));
    if (const auto failure = root.createFolders(folder); failure != platform::kErrorSuccess) {
        // A file or a link where a folder belongs: the target cannot be
        // opened for writing, as on Windows.
        const bool blocked =
            failure == platform::kErrorFileNotFound || failure == platform::kErrorPathNotFound;
        return blocked ? ErrorCode::kFileNotOpened : errorFromWin32(failure);
    }
    return errorFromWin32(root.replaceFile(relative, data, length));
}

ErrorCode FileStore::remove(const std::string& relativePath) const {
    platform::RootedFolder root;
    std::string relative;
    if (const ErrorCode code = openStore(relativePath, false, root, relative);
        code != ErrorCode::kSuccess) {
        return code;
    }
    return errorFromWin32(root.remove(relative));
}

}  // namespace quillora
