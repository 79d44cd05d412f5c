/*
 * Rewrites text for one log line, one UTF-8 sequence at a time. Each step measures the sequence at
 * the cursor, stops before one that would cross the byte limit, and writes the sequence either as
 * it is or escaped. When it stops early, the whole input length is appended.
 */
#include "common/log_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace quillora {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// when it is not one (overlong forms, surrogates and values above U+10FFFF
// are not).
std::size_t wellFormedLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // Continuation bytes normally range from 0x80 to 0xBF, and the lead byte narrows the second
    // one: 0xE0 needs at least 0xA0 against overlong forms, 0xED allows at most 0x9F against
    // surrogates, 0xF0 needs at least 0x90, and 0xF4 allows at most 0x8F to stay at or below
    // U+10FFFF. So E0 80 80 fails, because 0x80 is below 0xA0.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// Line and paragraph separators end a line in some log viewers.
bool isLineSeparator(std::string_view sequence) {
    return sequence == "\xE2\x80\xA8" || sequence == "\xE2\x80\xA9";
}

void appendEscaped(std::string& out, std::string_view bytes) {
    for (const char c : bytes)
        fmt::format_to(std::back_inserter(out), "\\x{:02X}", static_cast<unsigned char>(c));
}

}  // namespace

std::string logText(std::string_view text, std::size_t limit) {
    std::string out;
    out.reserve(std::min(text.size(), limit) + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : wellFormedLength(text.substr(i));
        if (length == 0) length = 1;  // one ill-formed byte, escaped alone
        // A sequence is kept only whole: with limit 4 and "abc" followed by a 2-byte letter, the
        // loop stops at i = 3 and the length marker follows.
        if (i + length > limit) break;
        const std::string_view sequence = text.substr(i, length);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && wellFormedLength(sequence) == 0) ||
                   isLineSeparator(sequence)) {
            appendEscaped(out, sequence);
        } else {
            out += sequence;
        }
        i += length;
    }
    if (i < text.size()) fmt::format_to(std::back_inserter(out), "… ({} bytes)", text.size());
    return out;
}

}  // namespace quillora
