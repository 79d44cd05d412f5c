#include "platform/processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/dir_handle.h"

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

// The value of `name` in an environment block of NUL-terminated
// "NAME=value" entries, or nullopt when it is not set.
std::optional<std::string> environmentValue(std::string_view block, std::string_view name) {
    while (!block.empty()) {
        const auto end = block.find('\0');
        const std::string_view entry = block.substr(0, end);
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
            return std::string(entry.substr(name.size() + 1));
        }
        if (end == std::string_view::npos) break;
        block.remove_prefix(end + 1);
    }
    return std::nullopt;
}

std::optional<std::string> ownValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

enum class ProcRead { Read, Gone, Refused };

// Reads a whole /proc file. Gone when the process no longer exists, Refused
// when it exists but its file may not be read (another user's, say).
ProcRead readProcFile(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ESRCH ? ProcRead::Gone : ProcRead::Refused;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(got));
    const int error = errno;
    ::close(fd);
    if (got == 0) return ProcRead::Read;
    return error == ESRCH ? ProcRead::Gone : ProcRead::Refused;
}

// Neither gone nor a zombie waiting to be reaped.
bool isLive(const std::string& folder) {
    std::string stat;
    if (readProcFile(folder + "/stat", stat) != ProcRead::Read) return false;
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' &&
           stat[close + 2] != 'X';
}

}  // namespace

bool sharesSession(int pid) {
    const std::string folder = "/proc/" + std::to_string(pid);
    // A process caught between exec and the set-up of its new environment,
    // or on its way out, shows an empty one: look again until it has one or
    // is gone.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::string block;
        switch (readProcFile(folder + "/environ", block)) {
            case ProcRead::Gone:
                return false;
            case ProcRead::Refused:
                return true;
            case ProcRead::Read:
                break;
        }
        if (block.empty()) {
            if (!isLive(folder)) return false;
            continue;
        }
        const auto runtime = environmentValue(block, "XDG_RUNTIME_DIR");
        if (runtime != ownValue("XDG_RUNTIME_DIR")) return false;
        return runtime || environmentValue(block, "TMPDIR") == ownValue("TMPDIR");
    }
    return true;
}

std::vector<ProcessEntry> processSnapshot() {
    std::vector<ProcessEntry> entries;
    const DirHandle proc(opendir("/proc"));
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

bool processEnded(int pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

int parentProcessId(int pid) {
    std::string text;
    if (readProcFile("/proc/" + std::to_string(pid) + "/stat", text) != ProcRead::Read)
        text.clear();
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
