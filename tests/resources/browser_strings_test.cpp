/*
 * Checks the browser window's localized texts, read through browserString with LC_ALL set per
 * locale. It covers exact English texts, which of ids 101 to 109 each locale resolves to non-empty
 * text, the byte size of every stored text, and that error-page text 106 keeps its HTML line
 * break. browserStrings() exposes the raw tables, each named by a language and a country.
 */
#include "resources/browser_strings.h"

#include <set>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

using testing::ScopedEnv;

TEST(BrowserStringsTest, EnglishTextsAreExact) {
    ScopedEnv all("LC_ALL", "en_US.UTF-8");
    const std::pair<int, std::string> cases[] = {
        {101, "Quillora"},
        {102,
         "We are unable to run Quillora because another instance of Quillora is already running."},
        {103, "Quillora"},
        {104, "Quillora is currently unable to access "},
        {105,
         ", which is required in order to download art and set your wallpapers and screensavers. "
         "Please modify your computer permission settings to allow Quillora to access that "
         "folder."},
        {106,
         "Quillora can\u2019t connect to the internet. <br>Please check your connection and "
         "restart the application."},
        {107, "Quillora can\u2019t connect to server. Please try again later."},
        {108, "Quillora encounters unknown error."},
        {109, "Please click here to report this issue."},
    };
    for (const auto& [id, text] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(browserString(id), text);
    }
}

// Which ids each language has: 101, 103, 104 and 105 everywhere; 102 and the
// error-page texts 106 to 109 only where the program carries them.
TEST(BrowserStringsTest, EachLanguageHasExactlyItsIds) {
    const std::set<int> all = {101, 102, 103, 104, 105, 106, 107, 108, 109};
    const std::set<int> base = {101, 103, 104, 105};
    // Builds a locale's expected set as the four base ids plus `extra`; for example, with({102})
    // gives {101, 102, 103, 104, 105}.
    auto with = [&](std::initializer_list<int> extra) {
        std::set<int> ids = base;
        ids.insert(extra);
        return ids;
    };
    const std::pair<std::string, std::set<int>> cases[] = {
        {"en_US", all},         {"en_GB", all},
        {"en_AU", all},         {"en_PH", all},
        {"en_SG", all},         {"cs_CZ", base},
        {"de_DE", with({102})}, {"el_GR", base},
        {"es_ES", base},        {"es_MX", with({102})},
        {"es_AR", with({102})}, {"fr_FR", base},
        {"hu_HU", base},        {"it_IT", base},
        {"ja_JP", with({102})}, {"ko_KR", all},
        {"pl_PL", base},        {"pt_BR", base},
        {"ro_RO", with({102})}, {"ru_RU", all},
        {"th_TH", with({102})}, {"tr_TR", all},
        {"id_ID", with({102})}, {"ms_MY", base},
        {"vi_VN", all},         {"zh_CN", with({106, 107, 108, 109})},
        {"zh_TW", all},
    };
    for (const auto& [locale, ids] : cases) {
        SCOPED_TRACE(locale);
        ScopedEnv env("LC_ALL", locale + ".UTF-8");
        for (int id : all) {
            SCOPED_TRACE(id);
            // An empty text means the locale lacks the id, so presence must match membership in
            // the expected set, in both directions, for all nine ids.
            EXPECT_EQ(!browserString(id).empty(), ids.count(id) == 1);
        }
        // 101 and 103 keep the untranslated program name in every locale.
        EXPECT_EQ(browserString(101), "Quillora");
        EXPECT_EQ(browserString(103), "Quillora");
    }
}

TEST(BrowserStringsTest, NoTextIsCutByTheLoadBuffer) {
    for (const auto& table : browserStrings().tables) {
        for (const auto& entry : table.entries) {
            // Tables are named by language and country, joined back into a locale name for the
            // trace.
            SCOPED_TRACE(std::string(table.language) + "_" + std::string(table.country));
            // Strictly under 256 bytes, so a text of exactly 256 bytes fails.
            EXPECT_LT(entry.text.size(), 256u) << entry.id;
        }
    }
}

TEST(BrowserStringsTest, ErrorPageTextsKeepTheLineBreakForThePage) {
    // en_US stands for the English locales. The other six are every non-English locale whose
    // expected set in the test above includes 106.
    for (const char* locale : {"en_US", "ko_KR", "ru_RU", "tr_TR", "vi_VN", "zh_CN", "zh_TW"}) {
        SCOPED_TRACE(locale);
        ScopedEnv env("LC_ALL", std::string(locale) + ".UTF-8");
        EXPECT_NE(browserString(106).find("<br>"), std::string::npos);
    }
}

}  // namespace
}  // namespace quillora
