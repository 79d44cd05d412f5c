// The bytes of one window message between processes, and their checks.
//
// One connection carries one frame from the sender and, once the window has
// handled it, one 8-byte answer back. A frame is a 28-byte header (magic
// "QWM1", message u32, wParam u64, lParam i64, data size u32, all
// little-endian) and the data. Only WM_COPYDATA carries data (its lParam
// field then holds dwData); anything else with data, a wrong magic or more
// data than kMaxCopyDataBytes is malformed.
//
// Pure functions; any thread. The receiver parses outside input with them,
// so they are fuzzed (fuzz/message_frame_fuzzer.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quillora::platform::window {

inline constexpr std::size_t kFrameHeaderBytes = 28;
inline constexpr std::size_t kAnswerBytes = 8;

struct MessageFrame {
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::vector<std::byte> data;
};

enum class FrameStatus { Incomplete, Complete, Malformed };

std::vector<std::byte> encodeFrame(const MessageFrame& frame);

// Reads the frame at the start of `bytes`. Complete only when `bytes` holds
// exactly one frame: trailing bytes make it malformed.
FrameStatus decodeFrame(std::span<const std::byte> bytes, MessageFrame& out);

std::vector<std::byte> encodeAnswer(std::int64_t result);
std::int64_t decodeAnswer(std::span<const std::byte, kAnswerBytes> bytes);

}  // namespace quillora::platform::window
