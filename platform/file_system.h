// Files and folders: the stand-ins for the Windows file calls the shared
// helpers make (CreateDirectoryW, SHFileOperationW delete, DeleteFileW, the
// C runtime's rename, FindFirstFileExW). Paths are UTF-8 with "/".
//
// Each call answers the Windows error number the Windows call would report.
// No state; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32_error.h"

namespace quillora::platform {

// Creates one folder, private to its user (mode 0700) as a Windows user's
// application data is; kErrorAlreadyExists when something of that name
// exists, folder or file.
Win32Error createDirectory(const std::string& path);

// Makes what `path` names this user's alone: mode 0700 for a folder, 0600
// for a file (a Windows user's application data is private in the same way).
// A folder or file made before by an older version is closed this way too.
Win32Error makePrivate(const std::string& path);

// Removes a file, or a folder with everything in it, outright. Symbolic links
// are removed, never followed. Missing path: kErrorFileNotFound.
Win32Error deleteTree(const std::string& path);

// Removes one file; a folder is refused (kErrorAccessDenied) as DeleteFileW does.
Win32Error deleteFile(const std::string& path);

// True when `path` is a file that can be opened for reading now.
bool canOpenForReading(const std::string& path);

// True when something, a file or a folder, is at `path` (a link is
// followed), as GetFileAttributesW finds it.
bool pathExists(const std::string& path);

// True when `path` is a folder (a link to one counts).
bool isDirectory(const std::string& path);

// Moves a file; fails when the new name exists. Works across file systems.
Win32Error moveFile(const std::string& from, const std::string& to);

// Moves a file to `to` or, when that name is taken, to the first free one of
// "NAME (1).EXT" to "NAME (100).EXT", as a browser names a second download
// of the same name; never replaces anything. `movedTo` says where it went.
// A failed move leaves the file where it was.
Win32Error moveToFreeName(const std::string& from, const std::string& to, std::string& movedTo);

// Appends the names of the folder's entries in the order the system returns
// them, "." and ".." included (the caller filters).
Win32Error listFolder(const std::string& path, std::vector<std::string>& names);

}  // namespace quillora::platform
