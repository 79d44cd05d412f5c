/*
 * Table-driven checks of the strict and lenient converters between UTF-8 and UTF-16. The strict
 * converters return std::nullopt for any ill-formed input, and the lenient ones put in U+FFFD. For
 * valid text both give the same result. A final sweep builds UTF-16 for sampled code points by
 * hand, converts it to UTF-8 and back with each converter, and expects the original.
 */
#include "platform/utf_conversion.h"

#include <gtest/gtest.h>

namespace quillora::platform {
namespace {

// U+FFFD in each encoding; EF BF BD is its three-byte UTF-8 form.
const std::u16string kReplacement16 = u"\uFFFD";
const std::string kReplacement8 = "\xEF\xBF\xBD";

// UTF-8 input: what the strict conversion gives (std::nullopt: refused) and
// what the lenient one gives.
struct FromUtf8 {
    const char* name;
    std::string input;
    std::optional<std::u16string> strict;
    std::u16string lenient;
};

TEST(UtfConversionTest, FromUtf8) {
    const std::u16string r = kReplacement16;
    // Worked example: F5 80 80 80 gives four replacements, because F5 never starts a sequence and
    // each continuation byte after it is a subpart of its own. E2 82 at the end gives one
    // replacement, because the two bytes are a valid prefix of a three-byte sequence.
    const FromUtf8 cases[] = {
        // Valid: both give the same.
        {"empty", "", u"", u""},
        {"ascii", "plain ascii", u"plain ascii", u"plain ascii"},
        {"a NUL inside", std::string("nul\0in", 6), std::u16string(u"nul\0in", 6),
         std::u16string(u"nul\0in", 6)},
        {"two-byte", "Zo\xC3\xAB", u"Zo\u00EB", u"Zo\u00EB"},
        {"three-byte", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C", u"\u65E5\u672C"},
        {"largest in the BMP", "\xEF\xBF\xBF", u"\uFFFF", u"\uFFFF"},
        {"a surrogate pair's worth", "\xF0\x9F\x98\x80", u"\xD83D\xDE00", u"\xD83D\xDE00"},
        {"largest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF", u"\xDBFF\xDFFF"},
        // Invalid bytes: one U+FFFD per maximal subpart.
        {"stray continuation byte",
         "a\x80"
         "b",
         std::nullopt, u"a" + r + u"b"},
        {"bytes that never occur", "\xFF\xFE", std::nullopt, r + r},
        {"lead bytes above U+10FFFF", "\xF5\x80\x80\x80", std::nullopt, r + r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", std::nullopt, r + r + r + r},
        // Encoded surrogates (CESU-8): never valid, pair or not.
        {"encoded lone surrogate", "\xED\xA0\x80", std::nullopt, r + r + r},
        {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", std::nullopt, r + r + r + r + r + r},
        // Overlong forms.
        {"overlong slash", "\xC0\xAF", std::nullopt, r + r},
        {"overlong NUL", "\xC1\x80", std::nullopt, r + r},
        {"overlong three-byte", "\xE0\x80\xAF", std::nullopt, r + r + r},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", std::nullopt, r + r + r + r},
        // Cut short: the start of a sequence is one subpart.
        {"two-byte cut at the end", "a\xC3", std::nullopt, u"a" + r},
        {"three-byte cut at the end", "\xE2\x82", std::nullopt, r},
        {"four-byte cut at the end", "\xF0\x9F\x98", std::nullopt, r},
        {"cut before a character", "\xE2\x82x", std::nullopt, r + u"x"},
        {"cut before another sequence", "\xF0\x9F\xC3\xAB", std::nullopt, r + u"\u00EB"},
        {"valid text on both sides", "ok\xE2\x82 \xF0\x9F\x98\x80", std::nullopt,
         u"ok" + r + u" \xD83D\xDE00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Strict and lenient are checked on the same input, so every valid case proves the two
        // agree.
        EXPECT_EQ(strictUtf8ToUtf16(c.input), c.strict);
        EXPECT_EQ(lenientUtf8ToUtf16(c.input), c.lenient);
    }
}

struct FromUtf16 {
    const char* name;
    std::u16string input;
    std::optional<std::string> strict;
    std::string lenient;
    bool wellFormed;
};

TEST(UtfConversionTest, FromUtf16) {
    const std::string r = kReplacement8;
    // wellFormed is true exactly in the rows where strict succeeds, which ties isWellFormedUtf16
    // to the strict converter's verdict.
    const FromUtf16 cases[] = {
        {"empty", u"", "", "", true},
        {"ascii", u"abc", "abc", "abc", true},
        {"a NUL inside", std::u16string(u"a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3),
         true},
        {"two- and three-byte", u"\u00EB\u65E5", "\xC3\xAB\xE6\x97\xA5", "\xC3\xAB\xE6\x97\xA5",
         true},
        {"U+FFFD itself", u"\uFFFD", r, r, true},
        {"surrogate pair", u"x\xD83D\xDE00", "x\xF0\x9F\x98\x80", "x\xF0\x9F\x98\x80", true},
        {"largest code point", u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", true},
        // Lone surrogates: one U+FFFD each.
        {"lone high surrogate inside",
         u"a\xD800"
         u"b",
         std::nullopt, "a" + r + "b", false},
        {"lone high surrogate at the end (cut short)", u"x\xD83D", std::nullopt, "x" + r, false},
        {"lone low surrogate", u"\xDC00", std::nullopt, r, false},
        {"pair in the wrong order", u"\xDE00\xD83D", std::nullopt, r + r, false},
        {"two high surrogates, then a low one", u"\xD83D\xD83D\xDE00", std::nullopt,
         r + "\xF0\x9F\x98\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strictUtf16ToUtf8(c.input), c.strict);
        EXPECT_EQ(lenientUtf16ToUtf8(c.input), c.lenient);
        EXPECT_EQ(isWellFormedUtf16(c.input), c.wellFormed);
    }
}

TEST(UtfConversionTest, EveryCodePointRoundTrips) {
    // Steps by 1 below U+0800, covering every one- and two-byte form. Above that it steps by 97, a
    // sample that still spans the three- and four-byte ranges up to U+10FFFF.
    for (char32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x800 ? 1 : 97)) {
        // Surrogate code points have no valid encoding in either form, so they are skipped.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::u16string wide;
        if (cp < 0x10000) {
            wide += static_cast<char16_t>(cp);
        } else {
            // Worked example: U+1F600 minus 0x10000 is 0xF600. 0xF600 >> 10 = 0x3D gives high
            // D83D, and 0xF600 & 0x3FF = 0x200 gives low DE00, matching the surrogate-pair rows.
            wide += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        const auto narrow = strictUtf16ToUtf8(wide);
        // The loop stops at the first failed ASSERT, and the hex code point in the message names
        // the value that failed.
        ASSERT_TRUE(narrow.has_value()) << std::hex << static_cast<std::uint32_t>(cp);
        ASSERT_EQ(strictUtf8ToUtf16(*narrow), wide) << std::hex << static_cast<std::uint32_t>(cp);
        ASSERT_EQ(lenientUtf8ToUtf16(*narrow), wide) << std::hex << static_cast<std::uint32_t>(cp);
    }
}

}  // namespace
}  // namespace quillora::platform
