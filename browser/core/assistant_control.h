// How the program Quillora reaches the assistant: starting it (through the
// shell or as a plain process) and delivering one command to its window.
//
// No state: whether the assistant runs is looked up in the process list each
// time, its window each time a command is sent. Any thread; sending blocks
// the calling thread until the assistant's main thread has handled the
// command, holding no lock meanwhile.
#pragma once

#include <cstdint>

#include "common/error_code.h"

namespace quillora {

// Delivers one AssistantCommand to the assistant's window and waits until it
// is handled. No window gives errorFromWin32 of the failed lookup (2, not
// found); a window that goes away before answering gives the error of a
// missing window (1). The command is never queued or retried.
[[nodiscard]] ErrorCode sendAssistantCommand(std::int32_t command, std::int32_t value);

// Starts the assistant through the shell unless it runs. InstallPath +
// "/assistant/QuilloraAssistant" missing, or the start failing, gives
// kAssistantNotStarted (3000).
[[nodiscard]] ErrorCode launchAssistant();

// Starts the assistant as a plain process unless it runs. An empty
// InstallPath gives kRegistryReadFailed (11), a missing program
// kAssistantNotInstalled (3001), a failed start kAssistantNotStarted (3000).
[[nodiscard]] ErrorCode ensureAssistantRunning();

}  // namespace quillora
