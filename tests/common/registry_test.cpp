/*
 * Checks the registry helpers against a sandboxed registry. String values are stored as UTF-16
 * with one terminator, and reads are limited to 1023 units; DWORDs are read only from DWORD
 * values, writes create missing parent keys, and key and value names match without regard to case.
 * Deleting follows its own rules, the two hives are kept apart, and a damaged hive fails reads and
 * writes without being rewritten. The fixture's put and stored helpers use the platform layer
 * directly, so tests can plant values of any type and inspect the exact bytes written.
 */
#include "common/registry.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "platform/win32_error.h"
#include "tests/support/registry_sandbox.h"

namespace quillora {
namespace {

using quillora::testing::RegistrySandbox;
using quillora::testing::utf16Bytes;
namespace reg = platform;

constexpr auto kUser = RegistryHive::CurrentUser;
constexpr auto kMachine = RegistryHive::LocalMachine;
// Every test shares this key, with the same spelling and capitalisation as the install uses.
constexpr std::string_view kKey = "SOFTWARE\\Orvane Games\\RirUzuzezUrizi";

class RegistryFunctionsTest : public ::testing::Test {
  protected:
    // Puts a value of any type in place through the platform layer.
    static void put(RegistryHive hive, std::u16string_view key, std::u16string_view name,
                    std::uint32_t type, const std::vector<std::byte>& data) {
        reg::RegistryKey open;
        // The key is created first, so put also works on keys that do not yet exist.
        ASSERT_EQ(reg::regCreateKey(hive, key, reg::kKeyAllAccess, open), reg::kErrorSuccess);
        ASSERT_EQ(reg::regSetValue(open, name, type, data.data(),
                                   static_cast<std::uint32_t>(data.size())),
                  reg::kErrorSuccess);
    }

    // The value's type and bytes as stored.
    static std::pair<std::uint32_t, std::vector<std::byte>> stored(RegistryHive hive,
                                                                   std::u16string_view key,
                                                                   std::u16string_view name) {
        reg::RegistryKey open;
        // 8192 bytes is more than any value here needs; size goes in as the buffer size and comes
        // back as the stored size.
        std::vector<std::byte> data(8192);
        std::uint32_t type = 0, size = static_cast<std::uint32_t>(data.size());
        if (reg::regOpenKey(hive, key, reg::kKeyRead, open) != reg::kErrorSuccess ||
            reg::regQueryValue(open, name, &type, data.data(), &size) != reg::kErrorSuccess) {
            // A type of 0 with no data stands for "could not be read", which no stored value in
            // these tests produces.
            return {0, {}};
        }
        data.resize(size);
        return {type, data};
    }

    // Each test gets its own sandbox, so values never leak from one test to the next.
    RegistrySandbox sandbox_;
};

// A missing key and a missing value are treated alike: text reads as "" and a DWORD read fails.
TEST_F(RegistryFunctionsTest, MissingKeysAndValuesReadAsEmptyOrFail) {
    std::uint32_t number = 77;
    EXPECT_EQ(readRegistryString(kUser, kKey, "InstallPath"), "");
    EXPECT_EQ(readRegistryDword(kUser, kKey, "RunAssistantWhenWindowsStart", number),
              ErrorCode::kRegistryReadFailed);
    ASSERT_EQ(writeRegistryDword(kUser, kKey, "Other", 1), ErrorCode::kSuccess);
    EXPECT_EQ(readRegistryString(kUser, kKey, "InstallPath"), "");
    EXPECT_EQ(readRegistryDword(kUser, kKey, "RunAssistantWhenWindowsStart", number),
              ErrorCode::kRegistryReadFailed);
    EXPECT_EQ(number, 77u) << "the out value is not set on failure";
}

TEST_F(RegistryFunctionsTest, WritesCreateTheKeyAndItsParents) {
    ASSERT_EQ(writeRegistryString(kUser, std::string(kKey) + "\\UserDefaults", "lang", "fr"),
              ErrorCode::kSuccess);
    reg::RegistryKey key;
    EXPECT_EQ(reg::regOpenKey(kUser, u"SOFTWARE\\Orvane Games", reg::kKeyRead, key),
              reg::kErrorSuccess);
    // Opening the key and value through all-lowercase or all-uppercase names shows that lookups
    // ignore case.
    EXPECT_EQ(
        readRegistryString(kUser, "software\\orvane games\\riruzuzezurizi\\userdefaults", "LANG"),
        "fr");
}

TEST_F(RegistryFunctionsTest, TextIsStoredAsUtf16WithOneTerminatorAndReadBackTheSame) {
    const std::string texts[] = {
        "",
        "C:\\Program Files (x86)\\Orvane Games",
        "C:\\Users\\Zoë Müller\\AppData\\Local",
        "日本語 \"quoted\" \\ back",
        "emoji \xF0\x9F\x98\x80 and a\nline break",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        ASSERT_EQ(writeRegistryString(kUser, kKey, "Path", text), ErrorCode::kSuccess);
        EXPECT_EQ(readRegistryString(kUser, kKey, "Path"), text);
        // The stored bytes are exactly the UTF-16 form of the text with one terminator, as a
        // kRegSz value.
        EXPECT_EQ(stored(kUser, utf8ToWide(kKey), u"Path"),
                  std::make_pair(reg::kRegSz, utf16Bytes(utf8ToWide(text))));
    }
}

// The read buffer holds 2048 bytes: 1023 UTF-16 units and the terminator.
TEST_F(RegistryFunctionsTest, TextOfUpTo1023UnitsIsReadWholeAndLongerTextAsEmpty) {
    // 511 emoji make 1022 units, so adding "a" gives the 1023 that still fit, and adding a further
    // emoji gives 1024, which do not.
    const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
    struct Case {
        const char* what;
        std::string text;
        bool readWhole;
    };
    std::string emoji511;
    for (int i = 0; i < 511; ++i) emoji511 += emoji;
    const Case cases[] = {
        {"1022 units", std::string(1022, 'a'), true},
        {"1023 units", std::string(1023, 'a'), true},
        {"1024 units", std::string(1024, 'a'), false},
        {"1025 units", std::string(1025, 'a'), false},
        {"5000 units", std::string(5000, 'a'), false},
        {"1023 units of which 1022 in pairs", emoji511 + "a", true},
        {"1024 units in pairs", emoji511 + emoji, false},
        {"1023 accented letters",
         [] {
             std::string s;
             for (int i = 0; i < 1023; ++i) s += "é";
             return s;
         }(),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(writeRegistryString(kUser, kKey, "Long", c.text), ErrorCode::kSuccess);
        // Text that is too long comes back as "", never as a shortened string.
        EXPECT_EQ(readRegistryString(kUser, kKey, "Long"), c.readWhole ? c.text : "");
    }
}

TEST_F(RegistryFunctionsTest, ReadingTextLooksOnlyAtTheBytesUpToTheFirstNul) {
    const std::u16string key = utf8ToWide(kKey);
    // The DWORD 0x00420041 is stored little-endian as the UTF-16 units 'A' and 'B', so a string
    // read of it gives "AB".
    put(kUser, key, u"Dword", reg::kRegDword, quillora::testing::dwordBytes(0x00420041));
    put(kUser, key, u"Inner", reg::kRegSz, utf16Bytes(std::u16string(u"ab\0cd", 5)));
    // The binary value has no terminator, yet it is still read in full.
    put(kUser, key, u"Unterminated", reg::kRegBinary, utf16Bytes(u"xyz", false));
    EXPECT_EQ(readRegistryString(kUser, kKey, "Dword"), "AB") << "the type is not examined";
    EXPECT_EQ(readRegistryString(kUser, kKey, "Inner"), "ab");
    EXPECT_EQ(readRegistryString(kUser, kKey, "Unterminated"), "xyz");
}

TEST_F(RegistryFunctionsTest, DwordsAreReadOnlyFromDwordValues) {
    ASSERT_EQ(writeRegistryDword(kUser, kKey, "RunAssistantWhenWindowsStart", 0xDEADBEEF),
              ErrorCode::kSuccess);
    EXPECT_EQ(stored(kUser, utf8ToWide(kKey), u"RunAssistantWhenWindowsStart"),
              std::make_pair(reg::kRegDword, quillora::testing::dwordBytes(0xDEADBEEF)));
    std::uint32_t number = 0;
    EXPECT_EQ(readRegistryDword(kUser, kKey, "runassistantwhenwindowsstart", number),
              ErrorCode::kSuccess);
    EXPECT_EQ(number, 0xDEADBEEFu);

    struct Case {
        const char* what;
        std::uint32_t type;
        std::vector<std::byte> data;
    };
    // Text of "1" is four bytes with its terminator, the same size as a DWORD, so the type check
    // is what rejects it. "1234" as UTF-16 with a terminator takes ten bytes, more than a DWORD
    // read accepts.
    const Case cases[] = {
        {"text of four bytes", reg::kRegSz, utf16Bytes(u"1")},
        {"binary of four bytes", reg::kRegBinary, quillora::testing::dwordBytes(1)},
        {"a dword too long for the buffer", reg::kRegDword, utf16Bytes(u"1234")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(kUser, utf8ToWide(kKey), u"Number", c.type, c.data);
        // The number is reset before each failing read to show that it stays unchanged.
        number = 5;
        EXPECT_EQ(readRegistryDword(kUser, kKey, "Number", number), ErrorCode::kRegistryReadFailed);
        EXPECT_EQ(number, 5u);
    }
}

TEST_F(RegistryFunctionsTest, AWriteReplacesAValueOfAnyType) {
    ASSERT_EQ(writeRegistryString(kUser, kKey, "Mixed", "text"), ErrorCode::kSuccess);
    ASSERT_EQ(writeRegistryDword(kUser, kKey, "Mixed", 7), ErrorCode::kSuccess);
    EXPECT_EQ(stored(kUser, utf8ToWide(kKey), u"Mixed").first, reg::kRegDword);
    // A write replaces a value of a different type, and the different capitalisation still names
    // the same value.
    ASSERT_EQ(writeRegistryString(kUser, kKey, "MIXED", "again"), ErrorCode::kSuccess);
    EXPECT_EQ(stored(kUser, utf8ToWide(kKey), u"Mixed").first, reg::kRegSz);
    EXPECT_EQ(readRegistryString(kUser, kKey, "Mixed"), "again");
}

// Deleting succeeds when the key is missing, but fails with kRegistryWriteFailed when the key
// exists and the value does not, including a second delete of the same value.
TEST_F(RegistryFunctionsTest, DeletingFollowsItsOwnRules) {
    EXPECT_EQ(deleteRegistryValue(kUser, kKey, "SCRNSAVE.EXE"), ErrorCode::kSuccess)
        << "no key: nothing to delete";
    ASSERT_EQ(writeRegistryString(kUser, kKey, "SCRNSAVE.EXE", "x.scr"), ErrorCode::kSuccess);
    EXPECT_EQ(deleteRegistryValue(kUser, kKey, "Missing"), ErrorCode::kRegistryWriteFailed)
        << "the key exists, the value not";
    EXPECT_EQ(deleteRegistryValue(kUser, kKey, "scrnsave.exe"), ErrorCode::kSuccess);
    EXPECT_EQ(readRegistryString(kUser, kKey, "SCRNSAVE.EXE"), "");
    EXPECT_EQ(deleteRegistryValue(kUser, kKey, "SCRNSAVE.EXE"), ErrorCode::kRegistryWriteFailed);
}

TEST_F(RegistryFunctionsTest, TheTwoHivesAreSeparate) {
    ASSERT_EQ(writeRegistryString(kMachine, kKey, "InstallPath", "C:\\Games\\Quillora"),
              ErrorCode::kSuccess);
    EXPECT_EQ(readRegistryString(kMachine, kKey, "InstallPath"), "C:\\Games\\Quillora");
    // Writing under LocalMachine leaves the same key path under CurrentUser empty.
    EXPECT_EQ(readRegistryString(kUser, kKey, "InstallPath"), "");
}

// A hive file that does not parse fails every call and is not rewritten.
TEST_F(RegistryFunctionsTest, ADamagedHiveFailsReadsAndWrites) {
    ASSERT_EQ(writeRegistryDword(kUser, kKey, "Kept", 1), ErrorCode::kSuccess);
    // The text ends right after "=", so the value line is incomplete and the hive cannot be
    // parsed.
    const std::string damaged =
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=";
    RegistrySandbox::replaceText(sandbox_.userHive(), damaged);
    ::testing::internal::CaptureStderr();  // the damage is reported there
    std::uint32_t number = 0;
    EXPECT_EQ(readRegistryDword(kUser, kKey, "Kept", number), ErrorCode::kRegistryReadFailed);
    EXPECT_EQ(readRegistryString(kUser, kKey, "Kept"), "");
    EXPECT_EQ(writeRegistryDword(kUser, kKey, "Kept", 2), ErrorCode::kRegistryWriteFailed);
    EXPECT_EQ(writeRegistryString(kUser, "Other", "x", "y"), ErrorCode::kRegistryWriteFailed);
    // Its key reads as missing, so deleting falls under the no-key rule and succeeds.
    EXPECT_EQ(deleteRegistryValue(kUser, kKey, "Kept"), ErrorCode::kSuccess)
        << "its key reads as missing";
    EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
    // The damaged file is left exactly as it was written: no failed call rewrites it.
    EXPECT_EQ(RegistrySandbox::readText(sandbox_.userHive()), damaged);
}

}  // namespace
}  // namespace quillora
