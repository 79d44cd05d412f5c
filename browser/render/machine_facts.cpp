/*
 * Computes the language tag, capability mask and version text that the page bindings report;
 * nothing is cached, so each call asks the platform anew.
 */
#include "browser/render/machine_facts.h"

#include "common/processes.h"
#include "common/version.h"
#include "platform/string_resources.h"

namespace quillora {

std::string interfaceLanguageTag() {
    platform::UiLanguage language = platform::userInterfaceLanguage();
    if (language.language.empty()) language = {"en", "US"};  // the C locale speaks English
    return language.language + "_" + language.country;
}

std::int32_t capabilityMask() { return 0x20F | (isWindows8OrLater() ? 0x1E0 : 0xE0); }

std::string clientVersionText() { return "W" + std::string(kProgramVersion); }

}  // namespace quillora
