/*
 * Converts between UTF-8 and UTF-16 through the platform's lenient converters. A file address is
 * escaped on its UTF-16 form, converted back, and then has replaceAll applied.
 */
#include "common/text.h"

#include "platform/utf_conversion.h"

#include <cstdint>

namespace quillora {
namespace {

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

// Results of 32768 units or more are refused, so 32767 units is the longest accepted.
constexpr std::size_t kEscapeBufferUnits = 32768;
// E_POINTER, as UrlEscapeW answers; not a Windows error number, but looked
// up like one.
constexpr platform::Win32Error kPointerTooSmall{0x80004003};

}  // namespace

std::u16string utf8ToWide(std::string_view text) { return platform::lenientUtf8ToUtf16(text); }

std::string wideToUtf8(std::u16string_view text) { return platform::lenientUtf16ToUtf8(text); }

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
        // The first "?" or "#" ends the path; that character and everything after it are copied
        // unescaped.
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
    // This also hits the "#" that ended the path: "C:/my file#1" becomes "C:/my%20file%231".
    replaceAll(text, "#", "%23");
    return ErrorCode::kSuccess;
}

}  // namespace quillora
