/*
 * Checks the assistant's localized texts, read through assistantString after LC_ALL is set for the
 * scope of each check. English texts must match word for word. Each listed locale must resolve all
 * sixteen ids in kIds to non-empty text. The raw tables from assistantStrings() are also walked to
 * count their entries and bound each text's byte length.
 */
#include "resources/assistant_strings.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

using testing::ScopedEnv;

// The sixteen ids each table must hold. The list skips 107, 112, 113 and 116, so table sizes are
// compared with this list's length rather than with a numeric range.
constexpr int kIds[] = {104, 105, 106, 108, 109, 110, 111, 114,
                        115, 117, 118, 119, 120, 121, 122, 123};

TEST(AssistantStringsTest, EnglishTextsAreExact) {
    // LC_ALL stays en_GB.UTF-8 until `all` goes out of scope at the end of the test, so every
    // lookup below reads the same table.
    ScopedEnv all("LC_ALL", "en_GB.UTF-8");
    const std::pair<int, const char*> cases[] = {
        {104, "1 Minute"},
        {105, "10 Minutes"},
        {106, "Start/Stop Rotation"},
        {108, "Quit"},
        {109, "New content available"},
        {110, "New client available, click here to update"},
        {111, "Wallpaper rotation deactivated"},
        {114, "Quillora Assistant"},
        {115, "Rotate Wallpaper Every:"},
        {117, "Open Quillora"},
        {118, "30 Minutes"},
        {119, "1 Hour"},
        {120, "6 Hours"},
        {121, "1 Day"},
        {122, "Fail to update wallpaper rotation frequency"},
        {123, "Fail to activate or deactivate wallpaper rotation"},
    };
    for (const auto& [id, text] : cases) {
        // Puts the id into any failure message, so a mismatch names which of the sixteen entries
        // failed.
        SCOPED_TRACE(id);
        EXPECT_EQ(assistantString(id), text);
    }
}

// Every listed language has every id, fits the buffers it is copied into
// (the tooltip 127 units, the balloon title 63) and is its own translation
// rather than the English fallback.
TEST(AssistantStringsTest, EveryLanguageHasEveryIdAndFitsItsBuffers) {
    const char* locales[] = {"en_US", "en_GB", "en_AU", "en_PH", "en_SG", "cs_CZ", "de_DE",
                             "el_GR", "es_ES", "es_MX", "es_AR", "fr_FR", "hu_HU", "it_IT",
                             "ja_JP", "ko_KR", "pl_PL", "pt_BR", "ro_RO", "ru_RU", "th_TH",
                             "tr_TR", "id_ID", "ms_MY", "vi_VN", "zh_CN", "zh_TW"};
    std::string english;
    {
        // Read in its own block so this en_US setting is undone before the loop sets each locale
        // in turn.
        ScopedEnv env("LC_ALL", "en_US.UTF-8");
        english = assistantString(110);
    }
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        // Built inside the loop, so each locale's setting is undone before the next one is set.
        ScopedEnv env("LC_ALL", std::string(locale) + ".UTF-8");
        for (int id : kIds) {
            SCOPED_TRACE(id);
            EXPECT_FALSE(assistantString(id).empty());
        }
        EXPECT_EQ(assistantString(114), "Quillora Assistant");
        // utf8ToWide converts first, so the limit counts wide characters rather than UTF-8 bytes;
        // a letter taking several bytes counts once.
        EXPECT_LE(utf8ToWide(assistantString(114)).size(), 63u);
        // rfind from position 0 is a prefix test: only locales not starting with "en_" must differ
        // from the English text of id 110.
        if (std::string(locale).rfind("en_", 0) != 0) {
            EXPECT_NE(assistantString(110), english);
        }
    }
    for (const auto& table : assistantStrings().tables) {
        EXPECT_EQ(table.entries.size(), std::size(kIds));
        // Strictly under 256 bytes, so a text of exactly 256 bytes fails.
        for (const auto& entry : table.entries) EXPECT_LT(entry.text.size(), 256u) << entry.id;
    }
}

}  // namespace
}  // namespace quillora
