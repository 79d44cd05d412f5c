/*
 * Packs an AssistantCommand into its 8-byte wire form and back, each 32-bit field little-endian
 * and handled byte by byte, so the layout does not depend on the host's byte order.
 */
#include "common/assistant_command.h"

namespace quillora {
namespace {

// Goes through uint32 so the shifts are defined for negative values: -2 is 0xFFFFFFFE and goes out
// as FE FF FF FF.
void put(std::byte* out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::byte>(bits >> (8 * i));
}

std::int32_t get(const std::byte* in) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

}  // namespace

std::array<std::byte, kAssistantCommandBytes> encodeAssistantCommand(
    const AssistantCommand& command) {
    std::array<std::byte, kAssistantCommandBytes> bytes{};
    put(bytes.data(), command.command);
    put(bytes.data() + 4, command.value);
    return bytes;
}

std::optional<AssistantCommand> decodeAssistantCommand(std::span<const std::byte> bytes) {
    if (bytes.size() != kAssistantCommandBytes) return std::nullopt;
    return AssistantCommand{get(bytes.data()), get(bytes.data() + 4)};
}

}  // namespace quillora
