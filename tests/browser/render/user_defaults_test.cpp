/*
 * Checks the user-defaults store that the bindings write through, on a sandboxed registry hive,
 * and the machine facts that the global functions report. Writes go to one key under the
 * current-user hive as string values. Reads come back empty for a missing value, for a value
 * longer than 1023 characters and for an unreadable hive. Limits count UTF-16 units, and each
 * refusal logs one line with the name escaped. A failed write still answers success. The machine
 * facts follow LC_ALL and QUILLORA_OS_VERSION, which each case sets.
 */
#include "browser/render/user_defaults.h"

#include <gtest/gtest.h>

#include "browser/render/machine_facts.h"
#include "common/registry.h"
#include "tests/support/log_capture.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

using testing::RegistrySandbox;
using testing::ScopedEnv;

TEST(UserDefaultsTest, AValueWrittenIsReadBackAndStoredAsText) {
    RegistrySandbox registry;
    EXPECT_EQ(writeUserDefault("theme", "blue"), ErrorCode::kSuccess);
    EXPECT_EQ(readUserDefault("theme"), "blue");
    EXPECT_EQ(readUserDefault("THEME"), "blue");  // registry names ignore case
    // The sandboxed hive is plain text, so the stored entry can be found as a section line
    // followed by the quoted name and value.
    EXPECT_NE(
        RegistrySandbox::readText(registry.userHive())
            .find("[HKEY_CURRENT_USER\\SOFTWARE\\Orvane Games\\RirUzuzezUrizi\\UserDefaults]\n"
                  "\"theme\"=\"blue\""),
        std::string::npos);
    EXPECT_EQ(writeUserDefault("KnownNewestClient", "1.0.2000"), ErrorCode::kSuccess);
    EXPECT_EQ(readUserDefault("KnownNewestClient"), "1.0.2000");
}

TEST(UserDefaultsTest, MissingOrTooLongValuesReadEmpty) {
    RegistrySandbox registry;
    EXPECT_EQ(readUserDefault("never-written"), "");
    // Stored by another program: the pages' own writes stop at the limit.
    ASSERT_EQ(writeRegistryString(RegistryHive::CurrentUser, userDefaultsKey(), "long",
                                  std::string(1024, 'x')),
              ErrorCode::kSuccess);
    // 1024 characters is one more than a read accepts, so this value reads back empty even though
    // it is stored.
    EXPECT_EQ(readUserDefault("long"), "");
    // 1023 characters is the longest value that is both written and read back.
    EXPECT_EQ(writeUserDefault("fits", std::string(1023, 'x')), ErrorCode::kSuccess);
    EXPECT_EQ(readUserDefault("fits"), std::string(1023, 'x'));
}

// Names up to Windows' 16,383 characters, values up to what can be read
// back, counted in UTF-16 units; anything larger is neither stored nor
// allowed to grow the hive, and the log says so.
TEST(UserDefaultsTest, NamesAndValuesOverTheLimitsAreNotStored) {
    RegistrySandbox registry;
    std::string emoji;  // two UTF-16 units each
    // 512 such characters are 1024 UTF-16 units, one over the value limit, although there are only
    // 512 characters.
    for (int i = 0; i < 512; ++i) emoji += "\U0001F600";
    std::string accents;  // two bytes, one unit each
    // 1023 such letters are 2046 bytes but only 1023 units, so they fit: the limit counts units,
    // not bytes.
    for (int i = 0; i < 1023; ++i) accents += "\u00e9";
    struct Case {
        std::string name;
        std::string value;
        bool stored;
    };
    // Names fit at 16383 characters but not at 16384; values fit at 1023 units but not at 1024
    // units or at 20 MiB.
    const Case cases[] = {
        {std::string(16383, 'n'), "v", true},        {std::string(16384, 'n'), "v", false},
        {"fits", std::string(1023, 'x'), true},      {"fits-in-units", accents, true},
        {"long", std::string(1024, 'x'), false},     {"long-in-units", emoji, false},
        {"huge", std::string(20 << 20, 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20) + " " + std::to_string(c.value.size()));
        // Taken before the write so that a refused write can be shown to leave the hive text
        // unchanged.
        const std::string before = RegistrySandbox::readText(registry.userHive());
        const testing::LogCapture log;
        EXPECT_EQ(writeUserDefault(c.name, c.value),
                  c.stored ? ErrorCode::kSuccess : ErrorCode::kBadArguments);
        // A stored value logs nothing, and a refused one logs exactly one line.
        EXPECT_EQ(log.lines().size(), c.stored ? 0u : 1u);
        if (c.stored) {
            EXPECT_EQ(readUserDefault(c.name), c.value);
        } else {
            EXPECT_EQ(RegistrySandbox::readText(registry.userHive()), before);
        }
    }
}

// The name is the page's text: it cannot start a line of its own in the log.
TEST(UserDefaultsTest, ARefusedNameIsQuotedSafelyInTheLog) {
    RegistrySandbox registry;
    const testing::LogCapture log;
    // The newline in the name is logged as a backslash and n, so the text after it stays on the
    // same line; the line ends with the value's size in bytes.
    EXPECT_EQ(writeUserDefault("theme\n[app] [info] forged", std::string(1024, 'x')),
              ErrorCode::kBadArguments);
    EXPECT_EQ(log.lines(), std::vector<std::string>{
                               "A page's user default theme\\n[app] [info] forged was not stored: "
                               "its value is longer than 1023 characters (1024 bytes)"});
}

TEST(UserDefaultsTest, AFailedWriteIsSilent) {
    RegistrySandbox registry;
    // The hive is replaced with text that is not a hive, so the write cannot be stored.
    RegistrySandbox::replaceText(registry.userHive(), "not a hive\n");
    // Must neither throw nor crash, nor tell the page.
    EXPECT_EQ(writeUserDefault("theme", "blue"), ErrorCode::kSuccess);
    EXPECT_EQ(readUserDefault("theme"), "");
    EXPECT_EQ(RegistrySandbox::readText(registry.userHive()), "not a hive\n");
}

TEST(MachineFactsTest, InterfaceLanguageTag) {
    // The tag is the part before the dot. C and POSIX give en_US, and a bare language keeps the
    // underscore, so fr gives fr_.
    const std::pair<std::string, std::string> cases[] = {
        {"de_DE.UTF-8", "de_DE"}, {"en_US.UTF-8", "en_US"}, {"pt_BR", "pt_BR"},
        {"C", "en_US"},           {"POSIX", "en_US"},       {"fr", "fr_"},
    };
    for (const auto& [locale, tag] : cases) {
        SCOPED_TRACE(locale);
        ScopedEnv env("LC_ALL", locale);
        EXPECT_EQ(interfaceLanguageTag(), tag);
    }
}

TEST(MachineFactsTest, CapabilityMaskByWindowsVersion) {
    // 6.1 gives 751, while 6.2 and 10.0 both give 1007.
    const std::pair<std::string, std::int32_t> cases[] = {
        {"6.1", 751}, {"6.2", 1007}, {"10.0", 1007}};
    for (const auto& [version, mask] : cases) {
        SCOPED_TRACE(version);
        ScopedEnv env("QUILLORA_OS_VERSION", version);
        EXPECT_EQ(capabilityMask(), mask);
    }
}

TEST(MachineFactsTest, ClientVersionText) { EXPECT_EQ(clientVersionText(), "W1.0.1028-beta"); }

}  // namespace
}  // namespace quillora
