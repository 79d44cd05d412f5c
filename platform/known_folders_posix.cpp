/*
 * Resolves per-user folders on POSIX from the environment, falling back to the account's password
 * entry when HOME is unusable; every result loses its trailing slashes and is written to out only
 * on success. userFolder also reads the user-dirs.dirs file found through userConfigFolder.
 */
#include "platform/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/win32_error.h"

namespace quillora::platform {
namespace {

std::string environmentPath(const char* name) {
    const char* value = std::getenv(name);
    // Unset and relative values both come back empty, which callers treat as absent.
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string accountHome() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A fixed 16 KiB buffer holds the entry's strings; any failure, a missing entry or a relative
    // home gives an empty string.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return {};
    }
    return found->pw_dir;
}

// Stops at one character, so the root "/" is kept.
void dropTrailingSeparators(std::string& path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
}

std::string homeFolder() {
    std::string home = environmentPath("HOME");
    if (home.empty()) home = accountHome();
    dropTrailingSeparators(home);
    return home;
}

// The value of `name` in user-dirs.dirs, with its leading "$HOME" expanded;
// empty when the file or the line is missing. The file is shell syntax, but
// only the form xdg-user-dirs writes is read: NAME="$HOME/..." or "/...".
std::string userDirsEntry(const std::string& name, const std::string& home) {
    std::string config;
    if (userConfigFolder(config) != kErrorSuccess) return {};
    std::ifstream file(config + "/user-dirs.dirs");
    const std::string prefix = name + "=\"";
    for (std::string line; std::getline(file, line);) {
        // The size check rules out a line that is only NAME=", where the closing quote would be
        // the opening one. With home /home/a, XDG_DOWNLOAD_DIR="$HOME/Downloads" gives
        // /home/a/Downloads.
        if (!line.starts_with(prefix) || line.size() < prefix.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (value.starts_with("$HOME")) value = home + value.substr(5);
        // A relative value, or one with another variable left unexpanded, yields empty, and the
        // first matching line decides; the caller then uses the default under home.
        if (value.empty() || value.front() != '/' || value.find('$') != std::string::npos)
            return {};
        return value;
    }
    return {};
}

}  // namespace

Win32Error localAppDataFolder(std::string& out) {
    std::string folder = environmentPath("XDG_DATA_HOME");
    if (folder.empty()) {
        std::string home = environmentPath("HOME");
        // Same HOME-then-account fallback as homeFolder.
        if (home.empty()) home = accountHome();
        if (home.empty()) return kErrorPathNotFound;
        dropTrailingSeparators(home);
        folder = home + "/.local/share";
    }
    dropTrailingSeparators(folder);
    out = folder;
    return kErrorSuccess;
}

Win32Error userConfigFolder(std::string& out) {
    std::string folder = environmentPath("XDG_CONFIG_HOME");
    if (folder.empty()) {
        const std::string home = homeFolder();
        if (home.empty()) return kErrorPathNotFound;
        folder = home + "/.config";
    }
    dropTrailingSeparators(folder);
    out = folder;
    return kErrorSuccess;
}

Win32Error userFolder(UserFolder which, std::string& out) {
    const std::string home = homeFolder();
    // A home is needed even when user-dirs.dirs names an absolute folder, since the default and
    // the $HOME expansion both rest on it.
    if (home.empty()) return kErrorPathNotFound;
    const bool downloads = which == UserFolder::Downloads;
    std::string folder = userDirsEntry(downloads ? "XDG_DOWNLOAD_DIR" : "XDG_DESKTOP_DIR", home);
    if (folder.empty()) folder = home + (downloads ? "/Downloads" : "/Desktop");
    dropTrailingSeparators(folder);
    out = folder;
    return kErrorSuccess;
}

}  // namespace quillora::platform
