// File and folder helpers shared by both programs. Paths are UTF-8 with "/".
//
// Windows hands these paths to calls with fixed buffers of 260 UTF-16 units
// (terminator included); a path that does not fit is refused with
// ErrorCode::kBadPath instead of being cut and used. No state; any thread; none
// of them throws, shows anything or logs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/error_code.h"

namespace quillora {

inline constexpr std::size_t kMaxPathUnits = 260;

// True when the path, in UTF-16 and with its terminator, fits `units`.
bool fitsPathBuffer(std::string_view path, std::size_t units = kMaxPathUnits);

// Creates the folder and every missing parent, shortest prefix first. An
// existing folder is fine; the first prefix that cannot be made ends the walk
// with its error, leaving what was made in place.
[[nodiscard]] ErrorCode createDirectories(const std::string& path);

// Removes a file, or a folder with everything in it, without confirmation.
[[nodiscard]] ErrorCode deleteTree(const std::string& path);

// Removes one file; a missing file gives ErrorCode::kNotFound.
[[nodiscard]] ErrorCode deleteFile(const std::string& path);

// True when the path is a file that can be opened for reading now.
bool fileExists(const std::string& path);

// Moves a file; 0 on success, 1 on any failure (also when `to` exists).
[[nodiscard]] ErrorCode renameFile(const std::string& from, const std::string& to);

// Appends the names in the folder, skipping every name that begins with ".";
// 1 when the folder cannot be opened (nothing appended).
[[nodiscard]] ErrorCode listDirectory(const std::string& folder, std::vector<std::string>& names);

}  // namespace quillora
