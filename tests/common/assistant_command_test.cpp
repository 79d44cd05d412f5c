/*
 * Checks that an assistant command encodes to exactly eight little-endian bytes, its command
 * number followed by its value, and that decoding those bytes gives back the same two fields. Any
 * input that is not exactly eight bytes must decode to nothing.
 */
#include "common/assistant_command.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

// Lets each case spell its expected encoding as plain hex literals, one per byte, in the order the
// bytes are sent.
std::vector<std::byte> bytesOf(std::initializer_list<unsigned> values) {
    std::vector<std::byte> out;
    for (unsigned v : values) out.push_back(static_cast<std::byte>(v));
    return out;
}

// In the first case 600 is 0x0258, so its low byte 0x58 comes before 0x02; in the last, -1 and -2
// show that negative numbers are written in two's complement.
TEST(AssistantCommandTest, EightLittleEndianBytes) {
    const struct {
        AssistantCommand command;
        std::vector<std::byte> bytes;
    } cases[] = {
        {{StartRotation, 600}, bytesOf({0xE9, 0x03, 0, 0, 0x58, 0x02, 0, 0})},
        {{ApplyFillStyle, 0}, bytesOf({0xD3, 0x07, 0, 0, 0, 0, 0, 0})},
        {{-1, -2}, bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.command);
        const auto encoded = encodeAssistantCommand(c.command);
        // The encoder's result is copied into a vector so that it can be compared with the
        // expected bytes whatever container it comes in.
        EXPECT_EQ(std::vector<std::byte>(encoded.begin(), encoded.end()), c.bytes);
        // Decoding the expected bytes, not the encoder's output, checks decoding on its own as
        // well as the round trip.
        const auto decoded = decodeAssistantCommand(c.bytes);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->command, c.command.command);
        EXPECT_EQ(decoded->value, c.command.value);
    }
}

TEST(AssistantCommandTest, OnlyExactlyEightBytesAreACommand) {
    // Both shorter and longer inputs are refused, including multiples of four, so the decoder
    // needs the exact length and not just a minimum.
    for (std::size_t size : {0u, 4u, 7u, 9u, 12u}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(decodeAssistantCommand(std::vector<std::byte>(size)).has_value());
    }
}

}  // namespace
}  // namespace quillora
