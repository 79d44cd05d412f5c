#include "platform/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/win32_error.h"

namespace quillora::platform {
namespace {

std::string environmentPath(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string accountHome() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return {};
    }
    return found->pw_dir;
}

void dropTrailingSeparators(std::string& path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
}

}  // namespace

std::uint32_t localAppDataFolder(std::string& out) {
    std::string folder = environmentPath("XDG_DATA_HOME");
    if (folder.empty()) {
        std::string home = environmentPath("HOME");
        if (home.empty()) home = accountHome();
        if (home.empty()) return kErrorPathNotFound;
        dropTrailingSeparators(home);
        folder = home + "/.local/share";
    }
    dropTrailingSeparators(folder);
    out = folder;
    return kErrorSuccess;
}

}  // namespace quillora::platform
