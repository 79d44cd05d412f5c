// The assistant operations of the settings back end: its start-with-the-
// session choice and starting it.
#include "browser/settings/platform_system_settings.h"

#include "browser/core/assistant_control.h"
#include "common/registry.h"

namespace quillora {
namespace {

constexpr std::string_view kStartupValue = "RunAssistantWhenWindowsStart";

}  // namespace

bool PlatformSystemSettings::isAssistantStartup() {
    DCHECK_ON_THREAD(workerThread_);
    std::uint32_t value = 0;
    return readRegistryDword(RegistryHive::CurrentUser, SettingsKey, kStartupValue, value) !=
               ErrorCode::kSuccess ||
           value != 0;
}

// Writes only on a change, so a missing value (which counts as on) stays missing.
ErrorCode PlatformSystemSettings::setAssistantStartup(bool enabled) {
    DCHECK_ON_THREAD(workerThread_);
    if (isAssistantStartup() == enabled) return ErrorCode::kSuccess;
    return writeRegistryDword(RegistryHive::CurrentUser, SettingsKey, kStartupValue,
                              enabled ? 1 : 0);
}

ErrorCode PlatformSystemSettings::launchAssistant() {
    DCHECK_ON_THREAD(workerThread_);
    return quillora::launchAssistant();
}

}  // namespace quillora
