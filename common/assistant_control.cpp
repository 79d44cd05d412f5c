/*
 * Lets a program reach the assistant. Commands go as one WM_COPYDATA message to its window, which
 * is found by class name. The launch functions first ask the process list whether the assistant
 * runs, then build its path from the InstallPath registry value.
 */
#include "common/assistant_control.h"

#include <string>

#include "common/assistant_command.h"
#include "common/files.h"
#include "common/processes.h"
#include "common/registry.h"
#include "platform/process_launch.h"
#include "platform/window_messages.h"

namespace quillora {
namespace {

std::string assistantPath() {
    return readRegistryString(RegistryHive::LocalMachine, SettingsKey, "InstallPath") +
           std::string(kAssistantRelativePath);
}

// findProcessByName gives -1 when no process matches, so only a real id counts.
bool assistantRuns() { return findProcessByName(kAssistantProcessName) > 0; }

}  // namespace

ErrorCode sendAssistantCommand(std::int32_t command, std::int32_t value) {
    platform::WindowHandle window = 0;
    if (const std::uint32_t error = platform::findWindow(kAssistantWindowClass, window)) {
        return errorFromWin32(error);
    }
    const auto bytes = encodeAssistantCommand({command, value});
    const platform::CopyDataStruct data{0, static_cast<std::uint32_t>(bytes.size()), bytes.data()};
    std::intptr_t result = 0;
    // No window is active in this process here: wParam carries none.
    const std::uint32_t error = platform::sendMessage(
        window, platform::kWmCopyData, 0, reinterpret_cast<std::intptr_t>(&data), result);
    if (error != 0) return errorFromWin32(error);
    // The assistant answers through the message result: zero or more is success, a negative value
    // is kFailure.
    return result >= 0 ? error::kSuccess : error::kFailure;
}

ErrorCode launchAssistant() {
    if (assistantRuns()) return error::kSuccess;
    const std::string path = assistantPath();
    if (!fileExists(path)) return error::kAssistantNotStarted;
    // Every failure here, the missing file included, gives kAssistantNotStarted; a launch result
    // above 32 counts as started.
    return platform::shellExecute(path, {}) > 32 ? error::kSuccess : error::kAssistantNotStarted;
}

ErrorCode ensureAssistantRunning() {
    if (assistantRuns()) return error::kSuccess;
    const std::string installPath =
        readRegistryString(RegistryHive::LocalMachine, SettingsKey, "InstallPath");
    // An empty InstallPath is reported as a registry failure before any path is built.
    if (installPath.empty()) return error::kRegistryReadFailed;
    const std::string path = installPath + std::string(kAssistantRelativePath);
    if (!fileExists(path)) return error::kAssistantNotInstalled;
    return platform::startProcess(path, {}) == 0 ? error::kSuccess : error::kAssistantNotStarted;
}

}  // namespace quillora
