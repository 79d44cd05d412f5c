#include "platform/processes.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>

namespace quillora::platform {
namespace {

std::string baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The executable's name: from the /proc/<pid>/exe link, or, when the link is
// not readable (another user's process), from the first element of its
// command line. Kernel threads and zombies have neither and give "".
std::string executableName(const std::string& procDir) {
    char target[4096];
    const ssize_t length = readlink((procDir + "/exe").c_str(), target, sizeof target);
    if (length > 0) {
        std::string_view path(target, static_cast<std::size_t>(length));
        constexpr std::string_view kDeleted = " (deleted)";
        if (path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
        return baseName(path);
    }
    std::ifstream cmdline(procDir + "/cmdline", std::ios::binary);
    std::string argv0;
    std::getline(cmdline, argv0, '\0');
    return baseName(argv0);
}

bool isProcessId(const char* name) {
    if (*name == '\0') return false;
    for (; *name != '\0'; ++name) {
        if (!std::isdigit(static_cast<unsigned char>(*name))) return false;
    }
    return true;
}

}  // namespace

std::vector<ProcessEntry> processSnapshot() {
    std::vector<ProcessEntry> entries;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (!proc) return entries;
    while (dirent* entry = readdir(proc.get())) {
        if (!isProcessId(entry->d_name)) continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        std::string name = executableName(folder);
        struct stat owner {};
        const bool sameUser = ::stat(folder.c_str(), &owner) == 0 && owner.st_uid == ::geteuid();
        if (!name.empty()) entries.push_back({std::stoi(entry->d_name), std::move(name), sameUser});
    }
    return entries;
}

int currentProcessId() { return static_cast<int>(getpid()); }

int parentProcessId(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold blanks and ")": the fields after the
    // last ")" are the state and then the parent's id.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    char state = 0;
    int parent = -1;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) != 2) return -1;
    return parent;
}

}  // namespace quillora::platform
