#include "platform/utf_conversion.h"

#include <utf8/core.h>
#include <utf8/unchecked.h>

#include <iterator>

namespace quillora::platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Where the first surrogate without its partner is; text.size() when every
// surrogate is paired.
std::size_t firstUnpairedSurrogate(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isLowSurrogate(text[i])) return i;
        if (isHighSurrogate(text[i])) {
            if (i + 1 == text.size() || !isLowSurrogate(text[i + 1])) return i;
            ++i;
        }
    }
    return text.size();
}

// The length of the maximal subpart at the start of `rest`, which starts an
// ill-formed sequence. A start of k >= 2 bytes can begin a well-formed
// sequence exactly when completing it with 0x80 bytes gives one: from the
// third byte on every continuation byte is allowed, 0x80 included.
std::size_t maximalSubpart(std::string_view rest) {
    const auto lead = static_cast<unsigned char>(rest.front());
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::size_t subpart = 1;
    for (std::size_t k = 2; k < length && k <= rest.size(); ++k) {
        std::string completed(rest.substr(0, k));
        completed.resize(length, '\x80');
        if (!utf8::is_valid(completed.begin(), completed.end())) break;
        subpart = k;
    }
    return subpart;
}

void appendUtf16(std::u16string& out, std::string_view wellFormed) {
    utf8::unchecked::utf8to16(wellFormed.begin(), wellFormed.end(), std::back_inserter(out));
}

void appendUtf8(std::string& out, std::u16string_view wellFormed) {
    utf8::unchecked::utf16to8(wellFormed.begin(), wellFormed.end(), std::back_inserter(out));
}

}  // namespace

std::optional<std::u16string> strictUtf8ToUtf16(std::string_view text) {
    if (!utf8::is_valid(text.begin(), text.end())) return std::nullopt;
    std::u16string out;
    out.reserve(text.size());
    appendUtf16(out, text);
    return out;
}

std::optional<std::string> strictUtf16ToUtf8(std::u16string_view text) {
    if (!isWellFormedUtf16(text)) return std::nullopt;
    std::string out;
    out.reserve(text.size());
    appendUtf8(out, text);
    return out;
}

std::u16string lenientUtf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto bad =
            static_cast<std::size_t>(utf8::find_invalid(text.begin(), text.end()) - text.begin());
        appendUtf16(out, text.substr(0, bad));
        if (bad == text.size()) break;
        out += kReplacement;
        text.remove_prefix(bad + maximalSubpart(text.substr(bad)));
    }
    return out;
}

std::string lenientUtf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t bad = firstUnpairedSurrogate(text);
        appendUtf8(out, text.substr(0, bad));
        if (bad == text.size()) break;
        utf8::unchecked::append(kReplacement, std::back_inserter(out));
        text.remove_prefix(bad + 1);
    }
    return out;
}

bool isWellFormedUtf16(std::u16string_view text) {
    return firstUnpairedSurrogate(text) == text.size();
}

}  // namespace quillora::platform
