// The languages both programs are translated into, and which locales each
// translation serves: one list, so the programs cannot disagree on it.
//
// Constant data; any thread.
#pragma once

#include <array>
#include <span>

#include "platform/string_resources.h"

namespace quillora {

// The locales each translation serves, from a program's `T`, which holds one
// array of `platform::StringEntry` per translation as static members named as
// below. English (neutral) first: it serves languages that have no table.
template <class T>
constexpr std::array<platform::LanguageTable, 27> languageTables() {
    using platform::LanguageTable;
    return {
        LanguageTable{"en", "", T::english},
        LanguageTable{"en", "GB", T::english},
        LanguageTable{"en", "AU", T::english},
        LanguageTable{"en", "PH", T::english},
        LanguageTable{"en", "SG", T::english},
        LanguageTable{"cs", "", T::czech},
        LanguageTable{"de", "", T::german},
        LanguageTable{"el", "", T::greek},
        LanguageTable{"es", "ES", T::spanishSpain},
        LanguageTable{"es", "MX", T::spanishAmerica},
        LanguageTable{"es", "AR", T::spanishAmerica},
        LanguageTable{"fr", "", T::french},
        LanguageTable{"hu", "", T::hungarian},
        LanguageTable{"it", "", T::italian},
        LanguageTable{"ja", "", T::japanese},
        LanguageTable{"ko", "", T::korean},
        LanguageTable{"pl", "", T::polish},
        LanguageTable{"pt", "BR", T::portugueseBrazil},
        LanguageTable{"ro", "", T::romanian},
        LanguageTable{"ru", "", T::russian},
        LanguageTable{"th", "", T::thai},
        LanguageTable{"tr", "", T::turkish},
        LanguageTable{"id", "", T::indonesian},
        LanguageTable{"ms", "", T::malay},
        LanguageTable{"vi", "", T::vietnamese},
        LanguageTable{"zh", "CN", T::chineseSimplified},
        LanguageTable{"zh", "TW", T::chineseTraditional},
    };
}

}  // namespace quillora
