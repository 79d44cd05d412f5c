// The user's own session start-up list: the stand-in for a Windows user's
// start-up entries, as an XDG autostart entry in the user's autostart folder
// (${XDG_CONFIG_HOME:-$HOME/.config}/autostart), which every freedesktop
// session runs at login and whose start-up tools list for the user to turn
// off or remove.
//
// A file there of the same name as one in the system's folders
// (/etc/xdg/autostart) stands in its place, and "Hidden=true" in it turns
// the entry off: so a file already there is the user's choice and is never
// replaced.
//
// Reads the environment at each call; no state; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32_error.h"

namespace quillora::platform {

struct AutostartEntry {
    std::string fileName;  // "NAME.desktop": the entry's identity
    std::string name;      // as start-up tools list it
    std::string comment;
    std::string program;  // an absolute path: the session has no PATH of ours
    std::vector<std::string> arguments;
    std::string icon;  // an icon theme's name
};

// The user's autostart folder, without a trailing separator; it need not
// exist. Answers a Windows error number; `out` is set only on success.
Win32Error userAutostartFolder(std::string& out);

// The desktop entry file's text: Exec runs the program with the arguments,
// each quoted and escaped as the desktop entry format asks where needed;
// TryExec names the program, so a session skips the entry once the program
// is gone.
std::string autostartEntryText(const AutostartEntry& entry);

// Adds the entry to the user's autostart folder, making the folders that are
// missing (private to the user). The file appears whole or not at all, with
// mode 0644. kErrorAlreadyExists, and nothing changed, when anything of that
// name is there already; kErrorBadPathname when the file name is not a bare
// "*.desktop" name, kErrorInvalidParameter when the program is not an
// absolute path or a text holds a control character (a line break would
// start another key).
Win32Error addAutostartEntry(const AutostartEntry& entry);

}  // namespace quillora::platform
