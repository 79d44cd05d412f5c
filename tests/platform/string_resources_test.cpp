/*
 * Tests how loadString picks a string table from the locale environment variables and how it fills
 * the caller's buffer. The tables are keyed by language and an optional region. The cases show an
 * exact match winning, a language falling back to its region-less table, and unknown languages, C
 * and POSIX getting the region-less English table.
 */
#include "platform/string_resources.h"

#include <array>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

using quillora::testing::ScopedEnv;

constexpr std::array kNeutral{StringEntry{1, u"neutral"}, StringEntry{2, u"only neutral"}};
constexpr std::array kBritish{StringEntry{1, u"british"}};
constexpr std::array kGerman{StringEntry{1, u"deutsch"}};
constexpr std::array kSpanishSpain{StringEntry{1, u"españa"}};
constexpr std::array kSpanishMexico{StringEntry{1, u"méxico"}};
constexpr std::array kChinaChinese{StringEntry{1, u"简体"}};
constexpr std::array kTaiwanChinese{StringEntry{1, u"繁體"}};
constexpr std::array kTables{
    LanguageTable{"en", "", kNeutral},         LanguageTable{"en", "GB", kBritish},
    LanguageTable{"de", "", kGerman},          LanguageTable{"es", "ES", kSpanishSpain},
    LanguageTable{"es", "MX", kSpanishMexico}, LanguageTable{"zh", "CN", kChinaChinese},
    LanguageTable{"zh", "TW", kTaiwanChinese},
};
constexpr StringResources kResources{kTables};

// Reads into a 256-unit buffer and builds the string from the unit count returned.
std::u16string load(int id) {
    char16_t buffer[256];
    const int units = loadString(kResources, id, buffer, 256);
    return std::u16string(buffer, static_cast<std::size_t>(units));
}

TEST(StringResourcesTest, TheUsersLanguageChoosesTheTable) {
    // es_CO has no table of its own and es has no region-less table, so it gets Spain's. zh_HK
    // gets Taiwan's, zh_SG and bare zh get China's, and charset and @ suffixes are ignored.
    const std::pair<std::string, std::u16string> cases[] = {
        {"en_GB.UTF-8", u"british"}, {"en_US.UTF-8", u"neutral"}, {"de_AT.UTF-8@euro", u"deutsch"},
        {"de", u"deutsch"},          {"es_MX.UTF-8", u"méxico"},  {"es_CO.UTF-8", u"españa"},
        {"zh_HK.UTF-8", u"繁體"},    {"zh_SG", u"简体"},          {"zh", u"简体"},
        {"nl_NL.UTF-8", u"neutral"}, {"C", u"neutral"},           {"POSIX", u"neutral"},
    };
    for (const auto& [locale, expected] : cases) {
        SCOPED_TRACE(locale);
        ScopedEnv all("LC_ALL", locale);
        EXPECT_EQ(load(1), expected);
    }
}

TEST(StringResourcesTest, LocaleVariablesAreReadInOrder) {
    // An empty LC_ALL counts as unset, so LC_MESSAGES decides. Once that is removed as well, LANG
    // decides.
    ScopedEnv all("LC_ALL", "");
    ScopedEnv messages("LC_MESSAGES", "de_DE.UTF-8");
    ScopedEnv lang("LANG", "en_GB.UTF-8");
    EXPECT_EQ(load(1), u"deutsch");
    ScopedEnv noMessages("LC_MESSAGES", std::nullopt);
    EXPECT_EQ(load(1), u"british");
}

TEST(StringResourcesTest, AnIdMissingFromTheChosenTableIsEmpty) {
    ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    // The German table lacks id 2, so the result is empty even though the neutral table has it.
    EXPECT_EQ(load(2), u"");  // no fallback to another language's text
    EXPECT_EQ(load(99), u"");
}

TEST(StringResourcesTest, LoadStringCutsToTheBufferAndTerminates) {
    ScopedEnv all("LC_ALL", "C");
    char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
    // A buffer of 4 takes 3 units plus the terminating zero, giving "neu" and a count of 3. A size
    // of 0 writes nothing and returns 0.
    EXPECT_EQ(loadString(kResources, 1, buffer, 4), 3);
    EXPECT_EQ(std::u16string(buffer), u"neu");
    EXPECT_EQ(loadString(kResources, 1, buffer, 0), 0);
}

}  // namespace
}  // namespace quillora::platform
