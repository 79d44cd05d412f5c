/*
 * Serializes a Hive into the text parseHive reads back: formatHive writes the header, then a
 * bracketed section per key with one line per value, and appendValue chooses quoted text, dword or
 * hex for each value.
 */
#include "platform/hive/hive_writer.h"

#include "platform/registry.h"
#include "platform/utf_conversion.h"

namespace quillora::platform::hive {
namespace {

// The editor breaks a hex line once it passes this column, ending it with
// '\' and going on two blanks in.
constexpr std::size_t kHexWrapColumn = 76;

constexpr char kHexDigits[] = "0123456789abcdef";

// Names and plain text were checked to be well-formed UTF-16 when they were
// stored, so the conversion cannot fail here.
void appendQuoted(std::string& out, std::u16string_view text) {
    const std::string utf8 = strictUtf16ToUtf8(text).value_or(std::string());
    out += '"';
    for (char c : utf8) {
        // Only backslash and quote are escaped, the two escapes parseQuoted accepts.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

void appendHexNumber(std::string& out, std::uint32_t number, int minDigits) {
    // Counts the digits the number needs, stopping at eight so the shift never reaches 32 bits;
    // 0xb with minDigits 1 gives b, and byte 5 with minDigits 2 gives 05.
    int digits = 1;
    while (digits < 8 && (number >> (4 * digits)) != 0) ++digits;
    if (digits < minDigits) digits = minDigits;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += kHexDigits[(number >> shift) & 0xF];
}

// Appends "hh,hh,..." to a line that started at `lineStart`.
void appendHexBytes(std::string& out, const std::vector<std::byte>& data, std::size_t lineStart) {
    std::size_t column = out.size() - lineStart;
    for (std::size_t i = 0; i < data.size(); ++i) {
        appendHexNumber(out, std::to_integer<std::uint32_t>(data[i]), 2);
        if (i + 1 == data.size()) break;
        out += ',';
        // Each further byte adds two digits and a comma, counted from the start of the value line;
        // once past column 76 the line breaks after the comma and the next starts at column 2,
        // after its two blanks.
        column += 3;
        if (column > kHexWrapColumn) {
            out += "\\\n  ";
            column = 2;
        }
    }
}

void appendValue(std::string& out, const HiveValue& value) {
    const std::size_t lineStart = out.size();
    if (value.name.empty()) {
        out += '@';
    } else {
        appendQuoted(out, value.name);
    }
    out += '=';
    std::u16string text;
    // Text and dword forms are used only when they read back unchanged; a dword whose data is not
    // four bytes goes out as hex(n) instead.
    if (value.type == kRegSz && plainStringText(value.data, text)) {
        appendQuoted(out, text);
    } else if (value.type == kRegDword && value.data.size() == 4) {
        out += "dword:";
        appendHexNumber(out, static_cast<std::uint32_t>(regNumberFromData(value.data)), 8);
    } else {
        if (value.type == kRegBinary) {
            out += "hex:";
        } else {
            out += "hex(";
            appendHexNumber(out, value.type, 1);
            out += "):";
        }
        appendHexBytes(out, value.data, lineStart);
    }
    out += '\n';
}

}  // namespace

std::string formatHive(const Hive& hive, std::string_view rootName) {
    std::string out(kHiveFileHeader);
    out += "\n\n";
    hive.forEachKey([&](const HiveKey& key) {
        out += '[';
        out += rootName;
        // The root key has an empty path and is written as the bare root name, which the parser
        // accepts.
        if (!key.path.empty()) {
            out += '\\';
            out += strictUtf16ToUtf8(key.path).value_or(std::string());
        }
        out += "]\n";
        for (const auto& value : key.values) appendValue(out, value);
        out += '\n';
    });
    return out;
}

}  // namespace quillora::platform::hive
