/*
 * Lays the assistant's session-start entry once per user. layAssistantAutostartOnce asks the user
 * hive whether the entry was laid before, finds the program through installedAssistantProgram,
 * builds the entry with assistantAutostartEntry and hands it to the platform. Only an entry that
 * was laid, or a file of its name that was already there, leads to remember(), whose flag makes
 * later calls return at once; every failure leaves the flag unset.
 */
#include "browser/core/assistant_autostart.h"

#include <cstdint>

#include "common/app_log.h"
#include "common/assistant_command.h"
#include "common/files.h"
#include "common/log_text.h"
#include "common/registry.h"
#include "platform/module.h"

namespace quillora {
namespace {

// A failed read (no key or no value) counts as not laid, as does a stored 0, so any doubt leads to
// another attempt.
bool wasLaid() {
    std::uint32_t laid = 0;
    return readRegistryDword(RegistryHive::CurrentUser, SettingsKey, kAssistantAutostartLaidValue,
                             laid) == ErrorCode::kSuccess &&
           laid != 0;
}

// The installation's folder as the running program shows it: the folder
// above its own when that is the configurator's place in an installation.
std::string installationOfRunningProgram() {
    constexpr std::string_view kMainProgramFolder =
        kMainProgramRelativePath.substr(0, kMainProgramRelativePath.rfind('/'));
    const std::string folder = platform::programFolder();
    // A relative path such as "/browser/Quillora" gives "/browser", and a program folder
    // "/opt/q/browser" then yields "/opt/q". A folder not ending that way, such as a build tree,
    // gives an empty result, which the caller skips.
    if (!folder.ends_with(kMainProgramFolder)) return {};
    return folder.substr(0, folder.size() - kMainProgramFolder.size());
}

ErrorCode remember() {
    const ErrorCode written =
        writeRegistryDword(RegistryHive::CurrentUser, SettingsKey, kAssistantAutostartLaidValue, 1);
    if (written != ErrorCode::kSuccess) {
        appLog(LogLevel::Warning,
               "The assistant's session start entry was laid, but that could not be remembered "
               "(error {}): it is looked for again at the next start",
               toNumber(written));
    }
    return written;
}

}  // namespace

// The machine hive's InstallPath is tried first. An empty candidate, or one whose program file is
// absent, falls through to the next, so only an existing file is returned.
std::string installedAssistantProgram() {
    for (const std::string& installation :
         {readRegistryString(RegistryHive::LocalMachine, SettingsKey, "InstallPath"),
          installationOfRunningProgram()}) {
        if (installation.empty()) continue;
        const std::string program = installation + std::string(kAssistantRelativePath);
        if (fileExists(program)) return program;
    }
    return {};
}

platform::AutostartEntry assistantAutostartEntry(const std::string& program) {
    return {std::string(kAssistantAutostartFile),
            "Quillora Assistant",
            "Rotates the wallpaper and shows the Quillora tray icon",
            program,
            {std::string(kOnSessionStartSwitch)},
            "quillora"};
}

ErrorCode layAssistantAutostartOnce() {
    if (wasLaid()) return ErrorCode::kSuccess;
    const std::string program = installedAssistantProgram();
    if (program.empty()) {
        appLog(LogLevel::Info,
               "No installed assistant: its session start entry is not laid (InstallPath names "
               "none)");
        return ErrorCode::kAssistantNotInstalled;
    }
    std::string folder;
    // Only the log lines use the folder, so a failed lookup still lays the entry; the logged path
    // then begins with "(no home)".
    if (platform::userAutostartFolder(folder) != platform::kErrorSuccess) folder = "(no home)";
    const std::string path = folder + "/" + std::string(kAssistantAutostartFile);
    const platform::Win32Error added =
        platform::addAutostartEntry(assistantAutostartEntry(program));
    // An existing file of that name is not overwritten and still reaches remember(), so it is
    // never tried again.
    if (added == platform::kErrorAlreadyExists) {
        appLog(LogLevel::Info, "The user's own session start entry {} is kept", logText(path));
    } else if (added == platform::kErrorSuccess) {
        appLog(LogLevel::Info, "The assistant starts with the session: {} laid, running {}",
               logText(path), logText(program));
    } else {
        appLog(LogLevel::Warning,
               "The assistant's session start entry {} cannot be laid (error {})", logText(path),
               platform::toNumber(added));
        // This returns before remember(), so nothing is recorded and the next start tries again.
        return errorFromWin32(added);
    }
    return remember();
}

}  // namespace quillora
