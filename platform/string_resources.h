// String tables compiled into a program, one per language, and the choice of
// table by the user's language: the stand-in for string resources and
// LoadStringW.
//
// Tables are constant data owned by the program that defines them. The
// functions keep no state; any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quillora::platform {

struct StringEntry {
    int id;
    std::u16string_view text;
};

struct LanguageTable {
    std::string_view language;  // ISO 639 code: "en", "zh"
    std::string_view country;   // ISO 3166 code, or empty for the language's neutral table
    std::span<const StringEntry> entries;
};

// A program's tables. The first one is used when no table fits the user's
// language.
struct StringResources {
    std::span<const LanguageTable> tables;
};

struct UiLanguage {
    std::string language;  // lower case; empty for the C locale
    std::string country;   // upper case; may be empty
};

// From the first non-empty of LC_ALL, LC_MESSAGES, LANG ("de_DE.UTF-8@euro"
// gives de, DE). "C", "POSIX" or nothing give an empty language.
UiLanguage userInterfaceLanguage();

// The table for a language: the exact language and country, else the
// language's neutral table, else its first table, else the first table.
// Chinese of Hong Kong and Macao reads the Taiwan table, of Singapore and
// without a country the China table.
const LanguageTable& chooseLanguageTable(const StringResources& resources,
                                         const UiLanguage& language);

// LoadStringW: copies the text of `id` from the user's table into `buffer`
// (at most `bufferUnits` - 1 units and a terminating NUL) and returns the
// number of units copied; 0 (and an empty buffer) when that table lacks it.
int loadString(const StringResources& resources, int id, char16_t* buffer, int bufferUnits);

}  // namespace quillora::platform
