/*
 * Encodes bytes as padded base64 and decodes it back. Encoding reads three bytes at a time as one
 * 24-bit number and writes its two 12-bit halves through a precomputed table of character pairs; a
 * last one or two bytes get '=' padding. Decoding reads four characters at a time and rejects any
 * character outside the alphabet and any '=' outside the final group.
 */
#include "runtime/chromium/base64.h"

#include <array>
#include <cstdint>

namespace quillora::runtime {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> decodeTable() {
    std::array<std::int8_t, 256> table{};
    // Every byte outside the alphabet, '=' included, maps to -1, which base64Decode treats as
    // invalid.
    for (auto& entry : table) entry = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr auto kDecode = decodeTable();

// The two characters of every 12-bit group: one look-up per half of three
// bytes instead of one per six bits.
constexpr std::array<std::array<char, 2>, 4096> pairTable() {
    std::array<std::array<char, 2>, 4096> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
    return table;
}

constexpr auto kPairs = pairTable();

}  // namespace

void base64Append(std::string& text, std::string_view bytes) {
    const std::size_t start = text.size();
    // Four characters per started group of three bytes: 5 bytes give (5 + 2) / 3 * 4 = 8
    // characters, one full group and one padded group.
    text.resize(start + (bytes.size() + 2) / 3 * 4);
    char* out = text.data() + start;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n =
            std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
        const auto& high = kPairs[n >> 12];
        const auto& low = kPairs[n & 4095];
        out[0] = high[0], out[1] = high[1], out[2] = low[0], out[3] = low[1];
        out += 4;
    }
    if (i < bytes.size()) {
        // One leftover byte gives two characters and '=='; two leftover bytes give three
        // characters and '='.
        const bool two = i + 1 < bytes.size();
        const std::uint32_t n =
            std::uint32_t{in[i]} << 16 | (two ? std::uint32_t{in[i + 1]} << 8 : 0);
        *out++ = kAlphabet[n >> 18];
        *out++ = kAlphabet[(n >> 12) & 63];
        *out++ = two ? kAlphabet[(n >> 6) & 63] : '=';
        *out++ = '=';
    }
}

std::string base64Encode(std::string_view bytes) {
    std::string text;
    base64Append(text, bytes);
    return text;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t n = 0;
        int padding = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            const bool last = i + 4 == text.size();
            // '=' counts as padding only in the final group, at its third or fourth position, and
            // at the third only when the fourth is '=' too: "ab=c" is rejected, while "abc="
            // decodes to two bytes.
            if (c == '=' && last && j >= 2 && (j == 3 || text[i + 3] == '=')) {
                ++padding;
                n <<= 6;
                continue;
            }
            const auto value = kDecode[static_cast<unsigned char>(c)];
            if (value < 0 || padding > 0) return std::nullopt;
            n = n << 6 | static_cast<std::uint32_t>(value);
        }
        bytes += static_cast<char>(n >> 16);
        if (padding < 2) bytes += static_cast<char>((n >> 8) & 255);
        if (padding < 1) bytes += static_cast<char>(n & 255);
    }
    return bytes;
}

}  // namespace quillora::runtime
