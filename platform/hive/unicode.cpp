#include "platform/hive/unicode.h"

#include <locale.h>
#include <wctype.h>

namespace quillora::platform::hive {
namespace {

bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
}

// Reads the code point at `i` of UTF-16 text (a pair counts as one); `units`
// says how many units it took. An unpaired surrogate is returned as itself.
char32_t codePointAt(std::u16string_view text, std::size_t i, std::size_t& units) {
    const char32_t c = text[i];
    if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
        units = 2;
        return 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    units = 1;
    return c;
}

// The C.UTF-8 locale, made once; null where the C library lacks it, and then
// only ASCII letters fold.
locale_t foldingLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

inline char32_t upperCase(char32_t cp) {
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - ('a' - 'A') : cp;
    if (isHighSurrogate(cp) || isLowSurrogate(cp)) return cp;
    const locale_t locale = foldingLocale();
    if (locale == static_cast<locale_t>(0)) return cp;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), locale));
}

}  // namespace

std::u16string foldCase(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0, units = 0; i < text.size(); i += units) {
        appendUtf16(out, upperCase(codePointAt(text, i, units)));
    }
    return out;
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] < 0x80 && b[j] < 0x80) {  // most names: no locale needed
            if (upperCase(a[i]) != upperCase(b[j])) return false;
            ++i, ++j;
            continue;
        }
        std::size_t unitsA = 0, unitsB = 0;
        if (upperCase(codePointAt(a, i, unitsA)) != upperCase(codePointAt(b, j, unitsB))) {
            return false;
        }
        i += unitsA, j += unitsB;
    }
    return i == a.size() && j == b.size();
}

}  // namespace quillora::platform::hive
