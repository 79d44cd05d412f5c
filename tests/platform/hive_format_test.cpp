/*
 * Tests the text form of a registry hive. formatHive writes a Hive under a root name in the .reg
 * layout, and parseHive reads such text back, or it fills HiveParseError with a line and a reason.
 * The tests check exact round trips of awkward values and the byte-exact layout of a small key.
 * They also check that hand edits are accepted and that anything not fully understood is refused.
 * A seeded mutation loop checks that whatever parses is written back in a stable form.
 */
#include <gtest/gtest.h>

#include "platform/hive/hive.h"
#include "platform/hive/hive_parser.h"
#include "platform/hive/hive_writer.h"
#include "platform/registry.h"
#include "tests/support/registry_sandbox.h"

namespace quillora::platform::hive {
namespace {

using quillora::testing::bytes;
using quillora::testing::dwordBytes;
using quillora::testing::utf16Bytes;

constexpr std::string_view kRoot = "HKEY_CURRENT_USER";
const std::string kHeader = "Windows Registry Editor Version 5.00\n\n";

// Bytes 0, 1, 2 and on, wrapping after 255 through the cast, so each byte of a long binary value
// shows where a line break fell.
std::vector<std::byte> sequence(std::size_t count) {
    std::vector<std::byte> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<std::byte>(i));
    return out;
}

// Parses under the shared root; on failure the line and the reason become part of the test
// failure, and the hive is still returned so the caller can go on.
Hive parseOrFail(std::string_view text) {
    Hive hive;
    HiveParseError error;
    EXPECT_TRUE(parseHive(text, kRoot, hive, error))
        << "line " << error.line << ": " << error.reason;
    return hive;
}

TEST(HiveFormatTest, EveryValueSurvivesWritingAndReadingBackExactly) {
    // Each value is one the text form could lose. They include escapes, empty and unterminated
    // strings, odd byte counts, a lone surrogate, an interior NUL and a short DWORD. Others are an
    // unknown type number, the default value with an empty name, and names with quotes or
    // non-ASCII letters.
    const HiveValue values[] = {
        {u"Plain", kRegSz, utf16Bytes(u"plain text")},
        {u"Escapes", kRegSz,
         utf16Bytes(u"a \"quoted\" word, a \\ backslash, \\\\ two and \\\" both")},
        {u"Empty", kRegSz, utf16Bytes(u"")},
        {u"Accents", kRegSz, utf16Bytes(u"C:\\Users\\Zoë\\Bilder – 日本 \U0001F600")},
        {u"LineBreak", kRegSz, utf16Bytes(u"first line\nsecond line\r\n")},
        {u"Tab", kRegSz, utf16Bytes(u"a\tb")},
        {u"InteriorNul", kRegSz, utf16Bytes(std::u16string(u"ab\0cd", 5))},
        {u"NoTerminator", kRegSz, utf16Bytes(u"abc", false)},
        {u"OddSize", kRegSz, bytes({0x41, 0x00, 0x00})},
        {u"LoneSurrogate", kRegSz, utf16Bytes(u"x\xD800y")},
        {u"Number", kRegDword, dwordBytes(0x1F)},
        {u"ShortDword", kRegDword, bytes({1, 2, 3})},
        {u"EmptyBinary", kRegBinary, {}},
        {u"LongBinary", kRegBinary, sequence(300)},
        {u"Expand", kRegExpandSz, utf16Bytes(u"%SystemRoot%\\x")},
        {u"Multi", kRegMultiSz, utf16Bytes(std::u16string(u"a\0b\0", 4))},
        {u"Qword", kRegQword, sequence(8)},
        {u"None", kRegNone, bytes({0xFF})},
        {u"OddType", 0x12345, bytes({7})},
        {u"", kRegSz, utf16Bytes(u"the default value")},
        {u"name \"with\" \\ quotes", kRegSz, utf16Bytes(u"x")},
        {u"Ünïcödé name", kRegDword, dwordBytes(0xFFFFFFFF)},
    };
    Hive hive;
    // The key name holds a space, a ']' and a non-ASCII letter, all of which the section header
    // must carry through.
    hive.createKey(u"Software\\Ké y]\\Sub");
    for (const auto& value : values) hive.setValue(u"Software\\Ké y]\\Sub", value);

    const Hive reread = parseOrFail(formatHive(hive, kRoot));
    const HiveKey* key = reread.findKey(u"Software\\Ké y]\\Sub");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->path, u"Software\\Ké y]\\Sub");
    // Same count and same order: values must come back in the order they were set.
    ASSERT_EQ(key->values.size(), std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(key->values[i], values[i]);
    }
}

TEST(HiveFormatTest, WritesTheRegistryEditorsLayout) {
    Hive hive;
    hive.createKey(u"SOFTWARE\\Orvane Games");
    hive.setValue(u"SOFTWARE\\Orvane Games", {u"", kRegSz, utf16Bytes(u"default")});
    hive.setValue(u"SOFTWARE\\Orvane Games", {u"Name", kRegSz, utf16Bytes(u"say \"hi\" C:\\x")});
    hive.setValue(u"SOFTWARE\\Orvane Games", {u"Count", kRegDword, dwordBytes(0x1F)});
    hive.setValue(u"SOFTWARE\\Orvane Games", {u"Lines", kRegSz, utf16Bytes(u"a\nb")});
    hive.setValue(u"SOFTWARE\\Orvane Games", {u"Bin", kRegBinary, sequence(50)});
    hive.setValue(u"SOFTWARE\\Orvane Games", {u"Q", kRegQword, sequence(2)});
    // The first row after the 10-character prefix holds 23 bytes and each continued row 25, after
    // a two-space indent. Parents get empty sections of their own, and the default value is
    // written as @. A DWORD is eight lowercase hex digits, while a string holding a line break is
    // written as hex(1) with its terminator. The two-byte QWORD becomes hex(b).
    const std::string expected =
        kHeader +
        "[HKEY_CURRENT_USER]\n"
        "\n"
        "[HKEY_CURRENT_USER\\SOFTWARE]\n"
        "\n"
        "[HKEY_CURRENT_USER\\SOFTWARE\\Orvane Games]\n"
        "@=\"default\"\n"
        "\"Name\"=\"say \\\"hi\\\" C:\\\\x\"\n"
        "\"Count\"=dword:0000001f\n"
        "\"Lines\"=hex(1):61,00,0a,00,62,00,00,00\n"
        "\"Bin\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
        "  17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,2f,\\\n"
        "  30,31\n"
        "\"Q\"=hex(b):00,01\n"
        "\n";
    EXPECT_EQ(formatHive(hive, kRoot), expected);
}

TEST(HiveFormatTest, AcceptsWhatAPersonEditingTheFileKeeps) {
    // Hand edits that must be accepted: a UTF-8 byte-order mark, CRLF endings, a ';' comment, a
    // continued hex row with extra indent, and the same key repeated in lower case.
    const std::string text =
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; a comment\r\n"
        "[HKEY_CURRENT_USER\\A\\B]\r\n"
        "\"X\"=dword:00000001\r\n"
        "\"Bin\"=hex:01,\\\r\n"
        "    02,03\r\n"
        "\n"
        "[hkey_current_user\\a\\b]\n"
        "\"Y\"=\"merged\"\n";
    const Hive hive = parseOrFail(text);
    // A section for A\B makes its parent A exist as well.
    ASSERT_NE(hive.findKey(u"A"), nullptr) << "a parent without a section of its own";
    const HiveKey* key = hive.findKey(u"A\\B");
    ASSERT_NE(key, nullptr);
    // The repeated section merges into the first one, so Y follows X and Bin in the same key.
    ASSERT_EQ(key->values.size(), 3u);
    EXPECT_EQ(key->values[0], (HiveValue{u"X", kRegDword, dwordBytes(1)}));
    EXPECT_EQ(key->values[1], (HiveValue{u"Bin", kRegBinary, bytes({1, 2, 3})}));
    EXPECT_EQ(key->values[2], (HiveValue{u"Y", kRegSz, utf16Bytes(u"merged")}));
}

TEST(HiveFormatTest, RefusesFilesItDoesNotFullyUnderstand) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t line;
    };
    const std::string key = kHeader + "[HKEY_CURRENT_USER\\A]\n";
    const Case cases[] = {
        {"empty file", "", 1},
        {"no header", "[HKEY_CURRENT_USER\\A]\n", 1},
        {"cut in the middle of a line", key + "\"x\"=\"abc", 4},
        {"cut after a continued hex line", key + "\"b\"=hex:01,\\\n", 4},
        {"another hive's root", kHeader + "[HKEY_LOCAL_MACHINE\\A]\n", 3},
        {"a root that only starts the same", kHeader + "[HKEY_CURRENT_USERS\\A]\n", 3},
        {"value before any section", kHeader + "\"x\"=dword:00000001\n", 3},
        {"unknown escape", key + "\"x\"=\"a\\nb\"\n", 4},
        {"unclosed quote", key + "\"x\"=\"abc\n", 4},
        {"text after the closing quote", key + "\"x\"=\"abc\" x\n", 4},
        {"short dword", key + "\"x\"=dword:1f\n", 4},
        {"dword with a non-hex digit", key + "\"x\"=dword:0000001g\n", 4},
        {"bad hex byte", key + "\"x\"=hex:0g\n", 4},
        {"one-digit hex byte", key + "\"x\"=hex:1,02\n", 4},
        {"trailing comma", key + "\"x\"=hex:01,\n", 4},
        {"bad hex type", key + "\"x\"=hex(zz):01\n", 4},
        {"key deletion", kHeader + "[-HKEY_CURRENT_USER\\A]\n", 3},
        {"value deletion", key + "\"x\"=-\n", 4},
        {"not UTF-8", key + "\"x\"=\"\xFF\"\n", 4},
        {"empty key part", kHeader + "[HKEY_CURRENT_USER\\A\\\\B]\n", 3},
        {"unclosed section", kHeader + "[HKEY_CURRENT_USER\\A\n", 3},
        {"a stray line", key + "x=1\n", 4},
        {"name without '='", key + "\"x\" \"y\"\n", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Hive hive;
        HiveParseError error;
        EXPECT_FALSE(parseHive(c.text, kRoot, hive, error));
        // Lines count from 1. A value cut short is reported at the line where that value starts.
        EXPECT_EQ(error.line, c.line);
        EXPECT_FALSE(error.reason.empty());
    }
}

// Whatever a damaged or hand-made file holds, what parses must be written
// back so that it reads the same again.
TEST(HiveFormatTest, MutatedFilesThatParseRoundTrip) {
    Hive original;
    original.createKey(u"Software\\Mixed");
    original.setValue(u"Software\\Mixed", {u"T", kRegSz, utf16Bytes(u"a \"b\" \\ c")});
    original.setValue(u"Software\\Mixed", {u"D", kRegDword, dwordBytes(42)});
    original.setValue(u"Software\\Mixed", {u"B", kRegBinary, sequence(60)});
    original.setValue(u"Software\\Mixed", {u"", 7, sequence(5)});
    const std::string seed = formatHive(original, kRoot);
    // Edits draw from characters the format gives meaning to, plus two non-ASCII bytes, so they
    // often land on syntax rather than on plain letters.
    const char alphabet[] = "\"\\@=[]:,\n\r (hex)dword0f\xC3\xA9";
    std::uint32_t random = 12345;
    // A linear congruential generator with a fixed seed, so every run tries the same 3000
    // mutations; the shift drops the low bits, whose period is short.
    const auto next = [&] { return random = random * 1103515245 + 12345, random >> 8; };
    int parsedCount = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = seed;
        // One to three edits per round; each replaces or inserts one character at a random place,
        // or erases one to four characters there.
        for (std::uint32_t edits = 1 + next() % 3; edits > 0; --edits) {
            const std::size_t at = next() % text.size();
            const char c = alphabet[next() % (sizeof alphabet - 1)];
            switch (next() % 3) {
                case 0:
                    text[at] = c;
                    break;
                case 1:
                    text.insert(at, 1, c);
                    break;
                default:
                    text.erase(at, 1 + next() % 4);
                    break;
            }
        }
        Hive first;
        HiveParseError error;
        // Text that is refused is fine; only text that parses must round-trip.
        if (!parseHive(text, kRoot, first, error)) continue;
        ++parsedCount;
        const std::string written = formatHive(first, kRoot);
        Hive second;
        // The written form must parse again and, formatted once more, match itself, so one pass
        // through parse and format reaches a fixed point.
        ASSERT_TRUE(parseHive(written, kRoot, second, error)) << text << "\n---\n" << written;
        EXPECT_EQ(formatHive(second, kRoot), written) << text;
    }
    // Guards against a parser that refuses everything, which would let the loop pass without
    // checking anything.
    EXPECT_GT(parsedCount, 100);  // the mutations must not all be rejected
}

}  // namespace
}  // namespace quillora::platform::hive
