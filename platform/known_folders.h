// Where the user's folders are: the stand-in for the shell's known folders.
//
// Reads the environment at each call (tests and users may point it
// elsewhere); no state; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32_error.h"

namespace quillora::platform {

// The per-user local application data folder, UTF-8, no trailing separator:
// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share, with
// the account's home folder when HOME is unset. Answers a Windows error
// number; `out` is set only on success. The folder need not exist yet.
Win32Error localAppDataFolder(std::string& out);

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config, with the account's home folder when HOME is
// unset. No trailing separator; the folder need not exist. Answers a Windows
// error number; `out` is set only on success.
Win32Error userConfigFolder(std::string& out);

// The user's own folders that the shell names (CSIDL_PROFILE + "\Downloads",
// CSIDL_DESKTOPDIRECTORY): the XDG user directories, read from
// ${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs, else $HOME/Downloads and
// $HOME/Desktop. No trailing separator; the folder need not exist. Answers a
// Windows error number; `out` is set only on success.
enum class UserFolder { Downloads, Desktop };
Win32Error userFolder(UserFolder which, std::string& out);

}  // namespace quillora::platform
