/*
 * Starts the assistant and delivers commands to it. Both start functions first look the process up
 * by name, then build the program path from the machine hive's InstallPath and start it:
 * launchAssistant through the shell, ensureAssistantRunning as a plain process.
 * sendAssistantCommand finds the window by class, encodes command and value into bytes and sends
 * them as a copy-data message, blocking for the answer.
 */
#include "browser/core/assistant_control.h"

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

bool assistantRuns() { return findProcessByName(kAssistantProcessName) > 0; }

}  // namespace

ErrorCode sendAssistantCommand(std::int32_t command, std::int32_t value) {
    platform::WindowHandle window = 0;
    if (const platform::Win32Error error = platform::findWindow(kAssistantWindowClass, window);
        error != platform::kErrorSuccess) {
        return errorFromWin32(error);
    }
    const auto bytes = encodeAssistantCommand({command, value});
    // data points into bytes, a local that stays alive until the blocking send below has returned.
    const platform::CopyDataStruct data{0, static_cast<std::uint32_t>(bytes.size()), bytes.data()};
    std::intptr_t result = 0;
    // No window is active in this process here: wParam carries none.
    const platform::Win32Error error = platform::sendMessage(
        window, platform::kWmCopyData, 0, reinterpret_cast<std::intptr_t>(&data), result);
    if (error != platform::kErrorSuccess) return errorFromWin32(error);
    // The assistant's answer decides the outcome: a negative result is kFailure, zero or more is
    // kSuccess.
    return result >= 0 ? ErrorCode::kSuccess : ErrorCode::kFailure;
}

ErrorCode launchAssistant() {
    if (assistantRuns()) return ErrorCode::kSuccess;
    const std::string path = assistantPath();
    if (!fileExists(path)) return ErrorCode::kAssistantNotStarted;
    // A shell result above 32 counts as started; 32 or below gives kAssistantNotStarted.
    return platform::shellExecute(path, {}) > 32 ? ErrorCode::kSuccess
                                                 : ErrorCode::kAssistantNotStarted;
}

ErrorCode ensureAssistantRunning() {
    if (assistantRuns()) return ErrorCode::kSuccess;
    const std::string installPath =
        readRegistryString(RegistryHive::LocalMachine, SettingsKey, "InstallPath");
    // Unlike launchAssistant, an empty InstallPath is reported on its own instead of leaving only
    // the relative path to test.
    if (installPath.empty()) return ErrorCode::kRegistryReadFailed;
    const std::string path = installPath + std::string(kAssistantRelativePath);
    if (!fileExists(path)) return ErrorCode::kAssistantNotInstalled;
    return platform::startProcess(path, {}) == platform::kErrorSuccess
               ? ErrorCode::kSuccess
               : ErrorCode::kAssistantNotStarted;
}

}  // namespace quillora
