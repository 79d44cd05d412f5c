/*
 * Checks that logText turns any input into a single safe log line and limits its length. Control
 * characters, backslashes, bytes that are not valid UTF-8, and the Unicode line and paragraph
 * separators become backslash escapes, while valid multibyte text passes through unchanged.
 */
#include "common/log_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quillora {
namespace {

// A newline would start what looks like a new log entry, so the forged "[app] [info]" text must
// end up on the same line as an escaped \n.
TEST(LogTextTest, EscapesWhatCouldForgeOrGarbleALine) {
    // The explicit length 14 keeps the embedded NUL, and overlong, truncated and surrogate
    // sequences each show a different way for UTF-8 to be invalid.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "plain text"},
        {"Zoë 日本 \xF0\x9F\x98\x80", "Zoë 日本 \xF0\x9F\x98\x80"},
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {"back\\slash", "back\\\\slash"},
        {"[app] [info] forged\n[app] [info] line", "[app] [info] forged\\n[app] [info] line"},
        {std::string("nul\0bell\a del\x7F", 14), "nul\\x00bell\\x07 del\\x7F"},
        {"bad \xFF\xC0\xAF end", "bad \\xFF\\xC0\\xAF end"},
        {"cut \xE2\x82", "cut \\xE2\\x82"},
        {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
        {"sep\xE2\x80\xA8para\xE2\x80\xA9", "sep\\xE2\\x80\\xA8para\\xE2\\x80\\xA9"},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(logText(input), expected);
    }
}

// The second argument is a byte limit. Text at the limit is returned unchanged; longer text is cut
// and followed by "…" and its full length in bytes.
TEST(LogTextTest, BoundsTheLengthAtACharacterBoundary) {
    EXPECT_EQ(logText("abcdef", 6), "abcdef");
    // "abcdefg" is 7 bytes, one over the limit of 6, so six bytes are kept and the suffix reports
    // 7.
    EXPECT_EQ(logText("abcdefg", 6), "abcdef… (7 bytes)");
    // "é" is two bytes: it is not cut in half.
    EXPECT_EQ(logText("abcdé", 5), "abcd… (6 bytes)");

    // 10 * 1024 * 1024 is 10485760 bytes, so with the default limit the output keeps kLogTextLimit
    // bytes and reports that full length.
    const std::string huge(10 * 1024 * 1024, 'x');
    const std::string logged = logText(huge);
    EXPECT_EQ(logged, std::string(kLogTextLimit, 'x') + "… (10485760 bytes)");
}

}  // namespace
}  // namespace quillora
