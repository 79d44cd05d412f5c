// The files the pages keep below FileStoreFolder ("filesystem" in the data
// folder): read whole or by range, written, deleted. Every path comes from a
// page and is kept below that folder: no operation follows a symbolic link
// (a link in the store is a missing file), and a file is replaced only once
// its new bytes are all written, so a failed or interrupted upload leaves
// the old one (platform::RootedFolder).
//
// No state: each operation finds the folder anew and opens and closes its
// file within the call. Owned by the FilesystemHostHandler and called on the
// filesystem worker thread. None of the operations throws or logs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "browser/local/local_request.h"
#include "common/error_code.h"
#include "platform/rooted_folder.h"

namespace quillora {

// Sizes and ranges are 32-bit counts here; larger files are not served.
inline constexpr std::uint64_t kMaxStoredFileSize = 0x7FFFFFFF;

class FileStore {
  public:
    virtual ~FileStore() = default;

    // FileStoreFolder, from the local application data folder of this moment.
    [[nodiscard]] virtual ErrorCode rootPath(std::string& out) const;
    // Creates the missing folders, then creates or replaces the file whole.
    [[nodiscard]] virtual ErrorCode writeFile(const std::string& relativePath,
                                              const std::uint8_t* data, std::size_t length) const;
    // The bytes start to end (inclusive), or start to the end of the file
    // when end is 0. A range outside the file is ErrorCode::kBadArguments.
    [[nodiscard]] virtual ErrorCode readRange(const std::string& relativePath, Bytes& out,
                                              std::uint32_t start, std::uint32_t end) const;
    // A file, or a folder with everything in it; "/" is the whole store.
    [[nodiscard]] virtual ErrorCode remove(const std::string& relativePath) const;
    // The file's length; a file that does not open gives 0xFFFFFFFF and
    // success, leaving the report to readRange.
    [[nodiscard]] virtual ErrorCode fileSize(const std::string& relativePath,
                                             std::uint32_t& out) const;

    // rootPath + the relative path, with "\" read as "/". Anything holding
    // ".." (a harmless "a..b" too) or a zero byte is ErrorCode::kBadPath, and so
    // is a path too long for the Windows buffers.
    [[nodiscard]] ErrorCode resolvePath(const std::string& relativePath, std::string& out) const;

  private:
    // The store's folder, opened (made first when `create`), and the path
    // below it; ErrorCode::kNotFound when the store does not exist.
    [[nodiscard]] ErrorCode openStore(const std::string& relativePath, bool create,
                                      platform::RootedFolder& root, std::string& relative) const;
};

}  // namespace quillora
