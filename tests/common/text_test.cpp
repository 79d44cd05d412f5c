/*
 * Tests the text helpers: UTF-8 to UTF-16 conversion and back, with ill-formed input turned into
 * U+FFFD, in-place substring replacement, and escaping of a path for a file URL, which reports an
 * error code when the result would not fit. Each test runs a table of cases under SCOPED_TRACE, so
 * a failure names its input.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

// Every case must come back byte for byte, including a character needing a surrogate pair and an
// embedded NUL, which the length-10 constructor keeps where a plain literal would end the string.
TEST(TextTest, WellFormedTextRoundTripsThroughUtf16) {
    const std::string cases[] = {
        "",
        "plain ascii",
        "C:/Users/Zoë/Bilder",
        "ĀŁŒ — “quotes” ’",
        "日本語のテキスト",
        "emoji \xF0\x9F\x98\x80 outside the BMP",
        std::string("nul\0inside", 10),
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(wideToUtf8(utf8ToWide(text)), text);
    }
}

// Compared in UTF-16 code units: a two-byte sequence gives one unit, a four-byte sequence two.
TEST(TextTest, Utf8ToWideCountsUnitsAsWindowsDoes) {
    EXPECT_EQ(utf8ToWide("ab"), u"ab");
    EXPECT_EQ(utf8ToWide("\xC3\xA9"), u"\u00E9");
    EXPECT_EQ(utf8ToWide("\xF0\x9F\x98\x80"), u"\xD83D\xDE00");  // one surrogate pair
}

// Each maximal subpart, the longest prefix that could still start a valid sequence, gives one
// U+FFFD. So a cut-short three-byte prefix gives one, while an overlong form or encoded surrogate,
// rejected at its second byte, gives one per byte.
TEST(TextTest, IllFormedUtf8BecomesOneReplacementPerMaximalSubpart) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"a\x80"
         "b",
         u"a\uFFFDb"},                                      // stray continuation byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong slash
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong three-byte form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xE2\x82", u"\uFFFD"},                            // cut short at the end
        {"\xE2\x82x", u"\uFFFDx"},                          // cut short before a character
        {"\xFF\xFE", u"\uFFFD\uFFFD"},                      // bytes that never occur
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(utf8ToWide(input), expected);
    }
}

// A lone high or low surrogate, even at the very end, becomes the three-byte form of U+FFFD, and
// its neighbours are kept.
TEST(TextTest, UnpairedSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(wideToUtf8(u"a\xD800"
                         u"b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(wideToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
    EXPECT_EQ(wideToUtf8(u"x\xD83D"), "x\xEF\xBF\xBD");
}

// Inserted text is not searched again, so "banana" does not loop, and matches do not overlap, so
// "aaaa" gives "bb".
TEST(TextTest, ReplaceAll) {
    struct Case {
        std::string text, find, replacement, expected;
    };
    const Case cases[] = {
        {R"(C:\Users\A B\x)", "\\", "/", "C:/Users/A B/x"},
        {"banana", "a", "aa", "baanaanaa"},  // a replacement containing the find text
        {"abc", "", "x", "abc"},             // empty find changes nothing
        {"aaaa", "aa", "b", "bb"},
        {"no match", "z", "y", "no match"},
        {"#a#", "#", "%23", "%23a%23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.find);
        std::string text = c.text;
        replaceAll(text, c.find, c.replacement);
        EXPECT_EQ(text, c.expected);
    }
}

// In the first and fifth cases nothing from the '?' on is escaped, while "#" before it becomes
// %23.
TEST(TextTest, EscapeFileUrl) {
    const std::pair<std::string, std::string> cases[] = {
        // The reference output of the Windows call, then "#" written as "%23".
        {"C:/Users/A B/x%y#z?q r", "C:/Users/A%20B/x%25y%23z?q r"},
        {"/home/a b/index.html", "/home/a%20b/index.html"},
        {"/p/a\"<>\\^`{|}[]b", "/p/a%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5Db"},
        {"/p/tab\there", "/p/tab%09here"},
        {"/p/error.html?message=a b<br>", "/p/error.html?message=a b<br>"},
        {"/p/a#b#c", "/p/a%23b%23c"},
        {"/p/Zoë/x", "/p/Zoë/x"},  // non-ASCII kept for the browser to encode
        {"/p/keep-_.~!$&'()*+,;=:@", "/p/keep-_.~!$&'()*+,;=:@"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        std::string text = input;
        EXPECT_EQ(escapeFileUrl(text), ErrorCode::kSuccess);
        EXPECT_EQ(text, expected);
    }
}

// The call reports kFailure and must leave the text whole, not partly escaped.
TEST(TextTest, EscapeFileUrlRefusesAResultBeyondTheBufferAndKeepsTheText) {
    std::string text(20000, ' ');  // escapes to 60000 units
    const std::string original = text;
    EXPECT_EQ(escapeFileUrl(text), ErrorCode::kFailure);
    EXPECT_EQ(text, original);
}

}  // namespace
}  // namespace quillora
