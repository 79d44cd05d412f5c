/*
 * Tests the per-user defaults store and the machine facts read from the environment. Defaults are
 * written as text values under a user key in a sandboxed hive file, so a test can check the file's
 * text directly. Reads match names regardless of case and return empty for missing or over-long
 * values. A failed write neither throws nor changes the hive. Machine facts are checked by setting
 * LC_ALL or QUILLORA_OS_VERSION for one case at a time.
 */
#include "browser/bridge/user_defaults.h"

#include <gtest/gtest.h>

#include "browser/bridge/machine_facts.h"
#include "common/registry.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

using testing::RegistrySandbox;
using testing::ScopedEnv;

TEST(UserDefaultsTest, AValueWrittenIsReadBackAndStoredAsText) {
    RegistrySandbox registry;
    writeUserDefault("theme", "blue");
    EXPECT_EQ(readUserDefault("theme"), "blue");
    EXPECT_EQ(readUserDefault("THEME"), "blue");  // registry names ignore case
    // The hive is readable text: the key's header line is followed directly by the value as a
    // quoted string.
    EXPECT_NE(RegistrySandbox::readText(registry.userHive())
                  .find("[HKEY_CURRENT_USER\\SOFTWARE\\Orvane Games\\RirUzuzezUrizi\\UserDefaults]\n"
                        "\"theme\"=\"blue\""),
              std::string::npos);
    writeUserDefault("KnownNewestClient", "1.0.2000");
    EXPECT_EQ(readUserDefault("KnownNewestClient"), "1.0.2000");
}

TEST(UserDefaultsTest, MissingOrTooLongValuesReadEmpty) {
    RegistrySandbox registry;
    EXPECT_EQ(readUserDefault("never-written"), "");
    // 1023 characters is the longest value that reads back; 1024 reads empty rather than cut
    // short.
    writeUserDefault("long", std::string(1024, 'x'));
    EXPECT_EQ(readUserDefault("long"), "");
    writeUserDefault("fits", std::string(1023, 'x'));
    EXPECT_EQ(readUserDefault("fits"), std::string(1023, 'x'));
}

TEST(UserDefaultsTest, AFailedWriteIsSilent) {
    RegistrySandbox registry;
    RegistrySandbox::replaceText(registry.userHive(), "not a hive\n");
    writeUserDefault("theme", "blue");  // must neither throw nor crash
    EXPECT_EQ(readUserDefault("theme"), "");
    // The broken file is left exactly as it was.
    EXPECT_EQ(RegistrySandbox::readText(registry.userHive()), "not a hive\n");
}

TEST(MachineFactsTest, InterfaceLanguageTag) {
    // The tag is the locale up to the dot. C and POSIX give en_US, and a bare language keeps its
    // trailing underscore, as fr shows.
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
    // Versions from 6.2 on share one mask, and 6.1 has its own.
    const std::pair<std::string, std::int32_t> cases[] = {{"6.1", 751}, {"6.2", 1007}, {"10.0", 1007}};
    for (const auto& [version, mask] : cases) {
        SCOPED_TRACE(version);
        ScopedEnv env("QUILLORA_OS_VERSION", version);
        EXPECT_EQ(capabilityMask(), mask);
    }
}

TEST(MachineFactsTest, ClientVersionText) { EXPECT_EQ(clientVersionText(), "W1.0.1028-beta"); }

}  // namespace
}  // namespace quillora
