/*
 * Derives the user's language and country from the locale variables. It then picks a string table
 * by falling back in turn to an exact match, the language's neutral table, any table of the
 * language, and the first table. It copies one entry into a caller's buffer. loadString reads the
 * environment and searches the tables again on every call.
 */
#include "platform/string_resources.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace quillora::platform {
namespace {

std::string localeName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable is skipped like an unset one, so LC_ALL="" falls through to
        // LC_MESSAGES.
        if (value != nullptr && value[0] != '\0') return value;
    }
    return {};
}

std::string mapCase(std::string_view text, int (*convert)(int)) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [convert](char c) {
        // Each char is cast to unsigned char before tolower or toupper, because a negative value
        // there is undefined.
        return static_cast<char>(convert(static_cast<unsigned char>(c)));
    });
    return out;
}

UiLanguage withChineseScript(UiLanguage language) {
    if (language.language != "zh") return language;
    // Hong Kong and Macao map to TW. A missing country or SG maps to CN, so "zh" and "zh_SG" both
    // look for zh/CN. Other countries, such as zh_US, stay as they are and then fall back to the
    // neutral table.
    if (language.country == "HK" || language.country == "MO") language.country = "TW";
    if (language.country.empty() || language.country == "SG") language.country = "CN";
    return language;
}

}  // namespace

UiLanguage userInterfaceLanguage() {
    const std::string locale = localeName();
    // Cuts at the first '.' or '@', so "de_DE.UTF-8@euro" becomes "de_DE". With neither character,
    // npos keeps the whole name.
    const std::string_view name = std::string_view(locale).substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return {};
    const auto underscore = name.find('_');
    UiLanguage language;
    language.language = mapCase(name.substr(0, underscore), std::tolower);
    if (underscore != std::string_view::npos) {
        // Everything after the first underscore becomes the country, so "pt_br" gives pt and BR.
        language.country = mapCase(name.substr(underscore + 1), std::toupper);
    }
    return language;
}

const LanguageTable& chooseLanguageTable(const StringResources& resources,
                                         const UiLanguage& requested) {
    const UiLanguage language = withChineseScript(requested);
    const auto& tables = resources.tables;
    auto find = [&](auto predicate) {
        return std::find_if(tables.begin(), tables.end(), predicate);
    };
    auto sameLanguage = [&](const LanguageTable& t) { return t.language == language.language; };
    auto it = find(
        [&](const LanguageTable& t) { return sameLanguage(t) && t.country == language.country; });
    if (it == tables.end())
        it = find([&](const LanguageTable& t) { return sameLanguage(t) && t.country.empty(); });
    if (it == tables.end()) it = find(sameLanguage);
    // When no table has the language, the program's first table answers.
    return it == tables.end() ? tables.front() : *it;
}

int loadString(const StringResources& resources, int id, char16_t* buffer, int bufferUnits) {
    if (buffer == nullptr || bufferUnits <= 0) return 0;
    // The buffer is emptied first, so every return of 0 after this point leaves an empty string.
    buffer[0] = u'\0';
    const auto& table = chooseLanguageTable(resources, userInterfaceLanguage());
    const auto entry = std::find_if(table.entries.begin(), table.entries.end(),
                                    [id](const StringEntry& e) { return e.id == id; });
    if (entry == table.entries.end()) return 0;
    // Longer text is cut to fit. With bufferUnits 4 and the text "Hello", "Hel" is copied and 3
    // returned. An entry with empty text also returns 0.
    const auto units = std::min(entry->text.size(), static_cast<std::size_t>(bufferUnits - 1));
    std::copy_n(entry->text.begin(), units, buffer);
    buffer[units] = u'\0';
    return static_cast<int>(units);
}

}  // namespace quillora::platform
