#include "platform/process_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/spawn_posix.h"
#include "platform/thread_start.h"
#include "platform/win32_error.h"

extern char** environ;

namespace quillora::platform {

int spawnInOwnSession(const std::string& program, bool searchPath, std::vector<std::string> argv,
                      pid_t& child) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_init(&attributes);
    // A program that blocks the signals that end it (to take them through its
    // loop) must not hand that on: its children end at a SIGTERM.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> pointers;
    for (auto& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const int error =
        searchPath
            ? posix_spawnp(&child, program.c_str(), &actions, &attributes, pointers.data(), environ)
            : posix_spawn(&child, program.c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

void reapInBackground(pid_t child) {
    startThread([child] {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

namespace {

constexpr std::intptr_t kShellSuccess = 42;
constexpr std::intptr_t kShellFileNotFound = 2;
constexpr std::intptr_t kShellAccessDenied = 5;
constexpr std::intptr_t kShellNoAssociation = 31;

// Starts the program and reaps it in a thread of its own once it ends.
int spawn(const std::string& program, bool searchPath, std::vector<std::string> argv) {
    pid_t child = 0;
    const int error = spawnInOwnSession(program, searchPath, std::move(argv), child);
    if (error == 0) reapInBackground(child);
    return error;
}

}  // namespace

Win32Error startProcess(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return win32ErrorFromErrno(spawn(path, false, std::move(argv)));
}

Win32Error startDetachedProcess(const std::string& path,
                                const std::vector<std::string>& arguments) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return lastWin32Error();
    if (!S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) return kErrorAccessDenied;
    // The shell's $0 is the program, "$@" its arguments; the command text is
    // fixed, so nothing of the caller's is ever parsed.
    std::vector<std::string> argv{"/bin/sh", "-c", "\"$0\" \"$@\" &", path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return win32ErrorFromErrno(spawn("/bin/sh", false, std::move(argv)));
}

std::intptr_t shellExecute(const std::string& file, const std::vector<std::string>& arguments) {
    struct stat info {};
    const bool exists = ::stat(file.c_str(), &info) == 0;
    if (exists && S_ISREG(info.st_mode) && ::access(file.c_str(), X_OK) == 0) {
        const Win32Error error = startProcess(file, arguments);
        if (error == kErrorSuccess) return kShellSuccess;
        return error == kErrorFileNotFound ? kShellFileNotFound : kShellAccessDenied;
    }
    const bool address = file.find("://") != std::string::npos;
    // Only absolute paths and addresses reach xdg-open, so no name can pass
    // for one of its options.
    if (!address && (!exists || file.front() != '/')) return kShellFileNotFound;
    return spawn("xdg-open", true, {"xdg-open", file}) == 0 ? kShellSuccess : kShellNoAssociation;
}

bool openWithDesktop(const std::string& address) {
    return spawn("xdg-open", true, {"xdg-open", address}) == 0;
}

}  // namespace quillora::platform
