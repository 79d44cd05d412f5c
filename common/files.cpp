/*
 * Wraps the platform file calls, checking the path length before each call and translating the
 * platform result into ErrorCode after it. createDirectories walks the path itself, one prefix per
 * separator. renameFile and listDirectory report any failure as kFailure.
 */
#include "common/files.h"

#include "common/text.h"
#include "platform/file_system.h"
#include "platform/win32_error.h"

namespace quillora {

bool fitsPathBuffer(std::string_view path, std::size_t units) {
    // The length is counted in UTF-16 units, not UTF-8 bytes: a path of 259 units plus the
    // terminator fits 260, one of 260 does not.
    return utf8ToWide(path).size() + 1 <= units;
}

ErrorCode createDirectories(const std::string& path) {
    if (!fitsPathBuffer(path)) return ErrorCode::kBadPath;
    auto create = [](const std::string& prefix) {
        const platform::Win32Error result = platform::createDirectory(prefix);
        return result == platform::kErrorAlreadyExists ? ErrorCode::kSuccess
                                                       : errorFromWin32(result);
    };
    // Starting at 1 skips a leading separator, so "/a/b" makes "/a" and then "/a/b", never an
    // empty prefix.
    for (std::size_t pos = 1; pos < path.size(); ++pos) {
        if (path[pos] != '/' && path[pos] != '\\') continue;
        if (ErrorCode code = create(path.substr(0, pos)); code != ErrorCode::kSuccess) return code;
    }
    return create(path);
}

ErrorCode deleteTree(const std::string& path) {
    // This limit is one unit above the limit of the other helpers.
    if (!fitsPathBuffer(path, kMaxPathUnits + 1)) return ErrorCode::kBadPath;
    return errorFromWin32(platform::deleteTree(path));
}

ErrorCode deleteFile(const std::string& path) {
    if (!fitsPathBuffer(path)) return ErrorCode::kBadPath;
    return errorFromWin32(platform::deleteFile(path));
}

bool fileExists(const std::string& path) { return platform::canOpenForReading(path); }

ErrorCode renameFile(const std::string& from, const std::string& to) {
    return platform::moveFile(from, to) == platform::kErrorSuccess ? ErrorCode::kSuccess
                                                                   : ErrorCode::kFailure;
}

ErrorCode listDirectory(const std::string& folder, std::vector<std::string>& names) {
    std::vector<std::string> entries;
    if (platform::listFolder(folder, entries) != platform::kErrorSuccess)
        return ErrorCode::kFailure;
    for (auto& name : entries) {
        if (!name.starts_with('.')) names.push_back(std::move(name));
    }
    return ErrorCode::kSuccess;
}

}  // namespace quillora
