/*
 * Parses the registry editor's text export into a Hive in one forward pass: run checks the final
 * line feed and the header, then hands each line to parseSection, which records the current key,
 * or to parseValue, which stores a value into it. Hex data may span lines, so parseHexBytes pulls
 * more lines through the same cursor. The first failure records its line number and reason and
 * ends the parse; whatever was stored before it stays in the Hive.
 */
#include "platform/hive/hive_parser.h"

#include <algorithm>
#include <optional>

#include "platform/hive/hive_writer.h"
#include "platform/registry.h"
#include "platform/utf_conversion.h"

namespace quillora::platform::hive {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Value of one hex digit in either case, or -1, which every caller treats as a parse failure.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses 1 to `maxDigits` hex digits making up all of `text`.
std::optional<std::uint32_t> parseHexNumber(std::string_view text, std::size_t maxDigits) {
    // With at most eight digits the shifts never push bits out of the 32-bit number; empty text is
    // refused.
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    std::uint32_t number = 0;
    for (char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        number = (number << 4) | static_cast<std::uint32_t>(digit);
    }
    return number;
}

bool equalsAsciiIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

std::string_view trimRight(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// One pass over the text; holds the position and the key whose section is
// being read. Stops at the first error. Made by parseHive for one call, on
// the caller's thread; writes into the caller's Hive and error.
class Parser {
  public:
    Parser(std::string_view text, std::string_view rootName, Hive& hive, HiveParseError& error)
        : text_(text), rootName_(rootName), hive_(hive), error_(error) {}

    bool run();

  private:
    bool nextLine(std::string_view& line);
    bool fail(std::string reason);
    bool parseSection(std::string_view line);
    bool parseValue(std::string_view line);
    bool parseQuoted(std::string_view& rest, std::u16string& out);
    bool parseData(std::string_view rest, HiveValue& value);
    bool parseHexBytes(std::string_view rest, std::vector<std::byte>& out);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t lineNumber_ = 0;
    std::string_view rootName_;
    Hive& hive_;
    HiveParseError& error_;
    std::optional<std::u16string> section_;  // path of the current section's key
};

bool Parser::run() {
    if (text_.starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
    // Checked before any line is read, so a cut-off file fails even when its complete lines would
    // parse; the reported line is the count of line feeds plus one.
    if (!text_.empty() && text_.back() != '\n') {
        lineNumber_ = static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1;
        return fail("the file ends in the middle of a line");
    }
    std::string_view line;
    // Empty text also fails here, because nextLine finds no line.
    if (!nextLine(line) || trimRight(line) != kHiveFileHeader) {
        lineNumber_ = 1;
        return fail("the header \"" + std::string(kHiveFileHeader) + "\" is missing");
    }
    while (nextLine(line)) {
        line = trimRight(line);
        // Lines are trimmed on the right only, so a line with leading blanks is neither blank nor
        // a section and is refused.
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            if (!parseSection(line)) return false;
        } else if (line.front() == '"' || line.front() == '@') {
            if (!parseValue(line)) return false;
        } else {
            return fail("a line that is neither a section nor a value");
        }
    }
    return true;
}

// Every line ends with '\n' (run() checked), so no line is ever cut short.
bool Parser::nextLine(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const std::size_t end = text_.find('\n', pos_);
    // pos_ moves past the '\n'; the '\r' of a CR LF end stays in the line for trimRight to remove.
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++lineNumber_;
    return true;
}

bool Parser::fail(std::string reason) {
    error_.line = lineNumber_;
    error_.reason = std::move(reason);
    return false;
}

bool Parser::parseSection(std::string_view line) {
    // For [HKEY_CURRENT_USER\Software] the root part is compared without case and "Software"
    // becomes the key path; a section naming only the root gives the root key's empty path.
    if (line.size() < 2 || line.back() != ']') return fail("a section without its closing ']'");
    const std::string_view inner = line.substr(1, line.size() - 2);
    if (inner.starts_with('-')) return fail("a key deletion, which a hive cannot hold");
    const std::size_t separator = inner.find('\\');
    if (!equalsAsciiIgnoringCase(inner.substr(0, separator), rootName_)) {
        return fail("a section outside " + std::string(rootName_));
    }
    const std::string_view rest =
        separator == std::string_view::npos ? std::string_view() : inner.substr(separator + 1);
    std::optional<std::u16string> converted = strictUtf8ToUtf16(rest);
    if (!converted) return fail("a key path that is not UTF-8");
    std::u16string path = std::move(*converted);
    // A separator with nothing after it, as in [HKEY_CURRENT_USER\], is refused, while the bare
    // root is accepted.
    if (!isValidKeyPath(path) || (separator != std::string_view::npos && path.empty())) {
        return fail("a key path with an empty part or a control character");
    }
    // The key is created even if no value follows, so an empty section survives a read and
    // rewrite.
    hive_.createKey(path);
    section_ = std::move(path);
    return true;
}

bool Parser::parseValue(std::string_view line) {
    if (!section_) return fail("a value before the first section");
    HiveValue value;
    std::string_view rest = line;
    // '@' is the default value, whose name stays empty; the writer turns an empty name back into
    // '@'.
    if (rest.front() == '@') {
        rest.remove_prefix(1);
    } else if (!parseQuoted(rest, value.name)) {
        return false;
    } else if (!isValidValueName(value.name)) {
        return fail("a value name with a control character");
    }
    if (!rest.starts_with('=')) return fail("a value name without '=' after it");
    if (!parseData(rest.substr(1), value)) return false;
    hive_.setValue(*section_, std::move(value));
    return true;
}

// Reads "..." with the escapes \\ and \" from the start of `rest`, leaving
// `rest` after the closing quote.
bool Parser::parseQuoted(std::string_view& rest, std::u16string& out) {
    std::string text;
    // Starts at 1 because rest[0] is the opening quote the caller checked. Escapes are removed
    // before conversion, so "a\"b" yields a"b.
    for (std::size_t i = 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"') {
            rest.remove_prefix(i + 1);
            std::optional<std::u16string> converted = strictUtf8ToUtf16(text);
            if (!converted) return fail("text that is not UTF-8");
            out = std::move(*converted);
            return true;
        }
        if (c == '\\') {
            // Any other backslash, or one ending the line, is an error rather than a literal.
            if (i + 1 == rest.size() || (rest[i + 1] != '\\' && rest[i + 1] != '"')) {
                return fail("a backslash that escapes neither '\\' nor '\"'");
            }
            ++i;
        }
        text += rest[i];
    }
    return fail("text without its closing quote");
}

bool Parser::parseData(std::string_view rest, HiveValue& value) {
    if (rest.starts_with('"')) {
        std::u16string text;
        if (!parseQuoted(rest, text)) return false;
        if (!rest.empty()) return fail("text after the closing quote");
        value.type = kRegSz;
        value.data = regSzData(text);
        return true;
    }
    if (rest.starts_with("dword:")) {
        // Size 14 is "dword:" plus exactly eight digits, so dword:1f is refused although it is
        // valid hex.
        const auto number = rest.size() == 14 ? parseHexNumber(rest.substr(6), 8) : std::nullopt;
        if (!number) return fail("a dword that is not eight hex digits");
        value.type = kRegDword;
        value.data = regDwordData(*number);
        return true;
    }
    if (rest.starts_with("hex:")) {
        value.type = kRegBinary;
        return parseHexBytes(rest.substr(4), value.data);
    }
    if (rest.starts_with("hex(")) {
        const std::size_t close = rest.find("):");
        const auto type = close == std::string_view::npos
                              ? std::nullopt
                              : parseHexNumber(rest.substr(4, close - 4), 8);
        if (!type) return fail("a hex(n) type that is not a hex number");
        value.type = *type;
        // Any type number is accepted, so values the writer put in hex because they were not
        // well-formed text or dword come back with their own type.
        return parseHexBytes(rest.substr(close + 2), value.data);
    }
    return fail("value data that is neither text, dword nor hex");
}

// Reads comma-separated two-digit bytes, following lines that end in '\'.
bool Parser::parseHexBytes(std::string_view rest, std::vector<std::byte>& out) {
    // Continuation lines are joined after dropping the '\' and the next line's leading blanks, so
    // "01,02,\" then "  03" becomes 01,02,03; reading them through nextLine keeps lineNumber_
    // right.
    std::string joined(rest);
    while (!joined.empty() && joined.back() == '\\') {
        joined.pop_back();
        std::string_view next;
        if (!nextLine(next)) return fail("the file ends inside a hex value");
        next = trimRight(next);
        next.remove_prefix(std::min(next.find_first_not_of(" \t"), next.size()));
        joined += next;
    }
    if (joined.empty()) return true;
    // Each byte takes two digits and a comma: for 01,02 the pass at i=3 finds i+2 equal to the
    // size and ends, while a trailing comma leaves no two digits at i=6 and fails.
    for (std::size_t i = 0;; i += 3) {
        const int high = i + 1 < joined.size() ? hexDigit(joined[i]) : -1;
        const int low = high >= 0 ? hexDigit(joined[i + 1]) : -1;
        if (low < 0) return fail("a hex byte that is not two hex digits");
        out.push_back(static_cast<std::byte>(high << 4 | low));
        if (i + 2 == joined.size()) return true;
        if (joined[i + 2] != ',') return fail("hex bytes not separated by ','");
    }
}

}  // namespace

bool parseHive(std::string_view text, std::string_view rootName, Hive& out, HiveParseError& error) {
    return Parser(text, rootName, out, error).run();
}

}  // namespace quillora::platform::hive
