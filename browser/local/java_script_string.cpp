#include "browser/local/java_script_string.h"

#include <array>

namespace quillora {
namespace {

// Writes \xHH with upper-case digits, high nibble first; for example byte 0x1B gives \x1B and "<"
// (0x3C) gives \x3C.
void appendHexEscape(std::string& out, unsigned char byte) {
    constexpr std::array<char, 16> kDigits{'0', '1', '2', '3', '4', '5', '6', '7',
                                           '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

// U+2028 and U+2029 end a line in older JavaScript, even inside a string.
bool isLineSeparatorAt(std::string_view text, std::size_t i) {
    return text.substr(i, 2) == "\xE2\x80" && i + 2 < text.size() &&
           (text[i + 2] == '\xA8' || text[i + 2] == '\xA9');
}

}  // namespace

std::string escapeJavaScriptString(std::string_view text, char quote) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (text[i] == quote || text[i] == '\\') {
            out += '\\';
            out += text[i];
        } else if (text[i] == '\n') {
            out += "\\n";
        } else if (text[i] == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F || text[i] == '<') {
            appendHexEscape(out, byte);
        } else if (isLineSeparatorAt(text, i)) {
            out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            // Skips the two continuation bytes as well, since the loop's ++i only steps past the
            // first of the three.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace quillora
