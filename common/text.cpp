#include "common/text.h"

#include <cstdint>

namespace quillora {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `pos`, advancing `pos` past what it consumed. An
// ill-formed sequence consumes its maximal subpart (at least one byte) and
// yields U+FFFD, the practice Unicode recommends and Windows follows.
char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) return lead;
    int length = 0;
    char32_t value = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        if (pos >= text.size()) return kReplacement;
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < low || byte > high) return kReplacement;
        low = 0x80, high = 0xBF;
        value = (value << 6) | (byte & 0x3F);
        ++pos;
    }
    return value;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isUnsafeInFileUrl(char16_t c) {
    if (c < 0x20 || c == 0x7F) return true;
    switch (c) {
        case ' ':
        case '"':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
        case '[':
        case ']':
        case '%':
            return true;
        default:
            return false;
    }
}

constexpr std::size_t kEscapeBufferUnits = 32768;
// E_POINTER, as UrlEscapeW answers; not a Windows error number, but looked
// up like one.
constexpr platform::Win32Error kPointerTooSmall{0x80004003};

}  // namespace

std::u16string utf8ToWide(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t cp = decodeUtf8(text, pos);
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string wideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        appendUtf8(out, cp);
    }
    return out;
}

void replaceAll(std::string& text, std::string_view find, std::string_view replacement) {
    if (find.empty()) return;
    for (auto pos = text.find(find); pos != std::string::npos;
         pos = text.find(find, pos + replacement.size())) {
        text.replace(pos, find.size(), replacement);
    }
}

ErrorCode escapeFileUrl(std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::u16string wide = utf8ToWide(text);
    std::u16string escaped;
    escaped.reserve(wide.size());
    bool inPath = true;
    for (char16_t c : wide) {
        if (c == u'?' || c == u'#') inPath = false;
        if (inPath && isUnsafeInFileUrl(c)) {
            escaped += u'%';
            escaped += static_cast<char16_t>(kHex[(c >> 4) & 0xF]);
            escaped += static_cast<char16_t>(kHex[c & 0xF]);
        } else {
            escaped += c;
        }
    }
    if (escaped.size() >= kEscapeBufferUnits) return errorFromWin32(kPointerTooSmall);
    text = wideToUtf8(escaped);
    replaceAll(text, "#", "%23");
    return ErrorCode::kSuccess;
}

}  // namespace quillora
