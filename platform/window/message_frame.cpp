/*
 * Writes and reads the wire form of a cross-process window message and its answer, with every
 * number as fixed-width little-endian bytes through putNumber and getNumber. The receiver may call
 * decodeFrame on a growing buffer: it returns Incomplete until the whole frame has arrived, and
 * Complete only for exactly one frame.
 */
#include "platform/window/message_frame.h"

#include "platform/window_messages.h"

namespace quillora::platform::window {
namespace {

constexpr std::uint32_t kMagic = 0x314D5751;  // "QWM1" read as little-endian

void putNumber(std::vector<std::byte>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::byte>(value >> (8 * i)));
}

// Precondition: offset + count lies within `bytes`; decodeFrame reads fields only after checking
// the header length.
std::uint64_t getNumber(std::span<const std::byte> bytes, std::size_t offset, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value |= static_cast<std::uint64_t>(bytes[offset + i]) << (8 * i);
    }
    return value;
}

}  // namespace

std::vector<std::byte> encodeFrame(const MessageFrame& frame) {
    std::vector<std::byte> out;
    out.reserve(kFrameHeaderBytes + frame.data.size());
    putNumber(out, kMagic, 4);
    putNumber(out, frame.message, 4);
    putNumber(out, frame.wParam, 8);
    // Two's complement round trip: an lParam of -1 travels as eight 0xFF bytes and decodes back to
    // -1.
    putNumber(out, static_cast<std::uint64_t>(frame.lParam), 8);
    putNumber(out, frame.data.size(), 4);
    out.insert(out.end(), frame.data.begin(), frame.data.end());
    return out;
}

FrameStatus decodeFrame(std::span<const std::byte> bytes, MessageFrame& out) {
    // The magic is judged as soon as four bytes exist, so foreign input fails early; fewer than
    // four bytes are simply incomplete.
    if (bytes.size() >= 4 && getNumber(bytes, 0, 4) != kMagic) return FrameStatus::Malformed;
    if (bytes.size() < kFrameHeaderBytes) return FrameStatus::Incomplete;
    const auto message = static_cast<std::uint32_t>(getNumber(bytes, 4, 4));
    const auto dataSize = static_cast<std::uint32_t>(getNumber(bytes, 24, 4));
    // Bounding the size before adding it keeps `total` small.
    if (dataSize > kMaxCopyDataBytes) return FrameStatus::Malformed;
    if (dataSize > 0 && message != kWmCopyData) return FrameStatus::Malformed;
    const std::size_t total = kFrameHeaderBytes + dataSize;
    // A WM_COPYDATA frame with 5 data bytes totals 33: 32 bytes are incomplete, 34 are malformed.
    if (bytes.size() < total) return FrameStatus::Incomplete;
    if (bytes.size() > total) return FrameStatus::Malformed;
    out.message = message;
    out.wParam = getNumber(bytes, 8, 8);
    out.lParam = static_cast<std::int64_t>(getNumber(bytes, 16, 8));
    out.data.assign(bytes.begin() + kFrameHeaderBytes, bytes.end());
    return FrameStatus::Complete;
}

std::vector<std::byte> encodeAnswer(std::int64_t result) {
    std::vector<std::byte> out;
    putNumber(out, static_cast<std::uint64_t>(result), 8);
    return out;
}

std::int64_t decodeAnswer(std::span<const std::byte, kAnswerBytes> bytes) {
    return static_cast<std::int64_t>(getNumber(bytes, 0, 8));
}

}  // namespace quillora::platform::window
