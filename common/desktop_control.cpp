/*
 * Decides whether the per-display desktop service must be started, and starts it. A DISPLAY value
 * is reduced to one canonical spelling, and that spelling names a lock file in the runtime folder;
 * a held lock means a service already runs. Only when no lock is held is the program looked for,
 * first beside this one and then below InstallPath, and started detached.
 */
#include "common/desktop_control.h"

#include <cstdlib>

#include "common/data_folder.h"
#include "common/files.h"
#include "common/registry.h"
#include "platform/file_lock.h"
#include "platform/module.h"
#include "platform/process_launch.h"

namespace quillora {
namespace {

bool isLocalHost(std::string_view host) {
    return host.empty() || host == "unix" || host == "localhost";
}

std::string runtimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset or empty XDG_RUNTIME_DIR falls back to the data folder computed before main.
    if (runtime != nullptr && *runtime != '\0') return runtime;
    return DataFolder::instance().path();
}

// Beside the running program first: a build runs its own copy, not an
// installed one.
std::string desktopProgramPath() {
    const std::string folder = platform::programFolder();
    if (!folder.empty()) {
        const std::string beside = folder + "/" + std::string(kDesktopProgramName);
        if (fileExists(beside)) return beside;
    }
    const std::string installPath =
        readRegistryString(RegistryHive::LocalMachine, SettingsKey, "InstallPath");
    // Without InstallPath there is no second place to look; the empty result becomes kNotFound in
    // ensureDesktopServiceRunning.
    if (installPath.empty()) return {};
    const std::string installed = installPath + std::string(kDesktopRelativePath);
    return fileExists(installed) ? installed : std::string();
}

}  // namespace

std::string canonicalDisplay(std::string_view display) {
    // The last colon splits host from number, so a host that itself holds colons stays whole:
    // "unix:1.0" gives host "unix", number "1", and the result ":1".
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) return {};
    const std::string_view host = display.substr(0, colon);
    std::string_view number = display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
        return {};
    }
    return (isLocalHost(host) ? std::string() : std::string(host)) + ":" + std::string(number);
}

std::string desktopLockPath(std::string_view display) {
    std::string name = canonicalDisplay(display);
    if (name.empty()) return {};
    for (char& c : name) {
        // Otherwise a host such as "a/b" would add a folder level to the lock path.
        if (c == '/') c = '_';
    }
    return runtimeFolder() + "/" + std::string(kDesktopProgramName) + "-" + name + ".lock";
}

ErrorCode ensureDesktopServiceRunning() {
    const char* display = std::getenv("DISPLAY");
    const std::string lock = desktopLockPath(display != nullptr ? display : "");
    if (lock.empty()) return ErrorCode::kSuccess;
    if (platform::isFileLockHeld(lock)) return ErrorCode::kSuccess;
    const std::string program = desktopProgramPath();
    if (program.empty()) return ErrorCode::kNotFound;
    // Detached: the service belongs to the session, not to whoever started it.
    return platform::startDetachedProcess(program, {}) == platform::kErrorSuccess
               ? ErrorCode::kSuccess
               : ErrorCode::kFailure;
}

}  // namespace quillora
