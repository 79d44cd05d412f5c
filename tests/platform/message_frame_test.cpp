/*
 * Checks the window-message frame codec: encodeFrame writes a fixed little-endian layout that
 * decodeFrame reads back, decodeFrame sorts byte runs into complete, incomplete and malformed, and
 * the fixed-size answer keeps negative and wide values.
 */
#include "platform/window/message_frame.h"

#include <gtest/gtest.h>

#include "platform/window_messages.h"

namespace quillora::platform::window {
namespace {

// Each value becomes one byte, so callers pass 0-255 or character literals such as 'Q'.
std::vector<std::byte> bytesOf(std::initializer_list<unsigned> values) {
    std::vector<std::byte> out;
    for (unsigned v : values) out.push_back(static_cast<std::byte>(v));
    return out;
}

TEST(MessageFrameTest, LayoutIsFixedLittleEndian) {
    const auto bytes = encodeFrame({kWmCopyData, 0x0102, -2, bytesOf({0xE9, 0x03})});
    // A 28-byte header, then the data: magic, message in 4 bytes, wParam and lParam in 8 each (-2
    // as FE then seven FF), then the data length 2 in 4 bytes; 28 + 2 = 30 bytes.
    const auto expected = bytesOf({'Q',  'W',  'M',  '1',  0x4A, 0,    0,    0,     //
                                   0x02, 0x01, 0,    0,    0,    0,    0,    0,     //
                                   0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  //
                                   2,    0,    0,    0,    0xE9, 0x03});
    EXPECT_EQ(bytes, expected);
    MessageFrame back;
    ASSERT_EQ(decodeFrame(bytes, back), FrameStatus::Complete);
    EXPECT_EQ(back.message, kWmCopyData);
    EXPECT_EQ(back.wParam, 0x0102u);
    EXPECT_EQ(back.lParam, -2);
    EXPECT_EQ(back.data, bytesOf({0xE9, 0x03}));
}

TEST(MessageFrameTest, ShapesThatAreNotOneFrame) {
    const auto copyData = encodeFrame({kWmCopyData, 0, 0, std::vector<std::byte>(8)});
    auto withData = [](std::uint32_t message, std::size_t size) {
        auto bytes = encodeFrame({message, 0, 0, {}});
        // Patches the length field at offsets 24-26 and appends that many zero bytes, so any
        // length can be tried; byte 27 stays zero, which limits sizes to below 2^24.
        bytes[24] = static_cast<std::byte>(size & 0xFF);
        bytes[25] = static_cast<std::byte>((size >> 8) & 0xFF);
        bytes[26] = static_cast<std::byte>((size >> 16) & 0xFF);
        bytes.resize(bytes.size() + size);
        return bytes;
    };
    auto trailing = copyData;
    trailing.push_back(std::byte{0});
    auto badMagic = copyData;
    badMagic[0] = std::byte{'X'};
    // Incomplete means more bytes could still finish a frame; a byte past the frame, a wrong magic
    // even in fewer bytes than a header, data on a message other than kWmCopyData, or more than
    // kMaxCopyDataBytes are Malformed.
    const struct {
        const char* name;
        std::vector<std::byte> bytes;
        FrameStatus status;
    } cases[] = {
        {"empty", {}, FrameStatus::Incomplete},
        {"half a header", std::vector<std::byte>(copyData.begin(), copyData.begin() + 10),
         FrameStatus::Incomplete},
        {"data cut short", std::vector<std::byte>(copyData.begin(), copyData.end() - 1),
         FrameStatus::Incomplete},
        {"whole", copyData, FrameStatus::Complete},
        {"trailing byte", trailing, FrameStatus::Malformed},
        {"wrong magic", badMagic, FrameStatus::Malformed},
        {"wrong magic, short", bytesOf({'H', 'T', 'T', 'P'}), FrameStatus::Malformed},
        {"data on another message", withData(kWmCommand, 4), FrameStatus::Malformed},
        {"largest data", withData(kWmCopyData, kMaxCopyDataBytes), FrameStatus::Complete},
        {"too much data", withData(kWmCopyData, kMaxCopyDataBytes + 1), FrameStatus::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageFrame frame;
        EXPECT_EQ(decodeFrame(c.bytes, frame), c.status);
    }
}

TEST(MessageFrameTest, AnswerRoundTripsNegativeNumbers) {
    // -1 sets every byte and 2^40 needs more than 32 bits, so together they show the answer keeps
    // both sign and width.
    for (std::int64_t value : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1} << 40}) {
        SCOPED_TRACE(value);
        const auto bytes = encodeAnswer(value);
        ASSERT_EQ(bytes.size(), kAnswerBytes);
        EXPECT_EQ(
            decodeAnswer(std::span<const std::byte, kAnswerBytes>(bytes.data(), kAnswerBytes)),
            value);
    }
}

}  // namespace
}  // namespace quillora::platform::window
