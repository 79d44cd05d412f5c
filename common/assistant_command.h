// AssistantCommand: the 8-byte record that the program Quillora sends to the
// assistant's window as the data of WM_COPYDATA, with its command codes, and
// the names by which either program finds the other.
//
// Plain data and pure functions; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillora {

// The class name of the assistant's hidden window.
inline constexpr std::string_view kAssistantWindowClass = "Quillora Assistant";
// Executable names as the process list shows them.
inline constexpr std::string_view kAssistantProcessName = "QuilloraAssistant";
inline constexpr std::string_view kMainProgramProcessName = "Quillora";
// Below InstallPath.
inline constexpr std::string_view kAssistantRelativePath = "/assistant/QuilloraAssistant";
inline constexpr std::string_view kMainProgramRelativePath = "/browser/Quillora";

enum AssistantCommandCode : std::int32_t {
    StartRotation = 1001,
    StopRotation = 1002,
    SetRotationInterval = 1003,
    NotifyNewContent = 2001,
    NotifyNewClient = 2002,
    ApplyFillStyle = 2003,
};

struct AssistantCommand {
    std::int32_t command = 0;
    std::int32_t value = 0;
};

inline constexpr std::size_t kAssistantCommandBytes = 8;

// The record as it travels: command, then value, each little-endian.
std::array<std::byte, kAssistantCommandBytes> encodeAssistantCommand(
    const AssistantCommand& command);

// The record from exactly 8 bytes; nullopt for any other size.
std::optional<AssistantCommand> decodeAssistantCommand(std::span<const std::byte> bytes);

}  // namespace quillora
