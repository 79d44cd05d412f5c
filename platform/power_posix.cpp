#include "platform/power.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/registry_values.h"
#include "platform/win32_error.h"

namespace quillora::platform {
namespace {

constexpr std::string_view kSchemesKey =
    "SYSTEM\\CurrentControlSet\\Control\\Power\\User\\PowerSchemes";
constexpr std::string_view kSettingsKey =
    "SYSTEM\\CurrentControlSet\\Control\\Power\\PowerSettings";

std::string settingKey(const std::string& scheme, const char* subgroup, const char* setting) {
    return std::string(kSchemesKey) + "\\" + scheme + "\\" + subgroup + "\\" + setting;
}

// The Balanced scheme's values for the settings the program reads.
std::uint32_t defaultIndex(std::string_view setting, bool ac) {
    if (setting == kVideoPowerdownTimeout) return ac ? 600 : 300;
    if (setting == kVideoConsoleLockTimeout) return 60;
    return 0;
}

bool isSchemeGuid(std::string_view scheme) {
    if (scheme.size() != 36) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = scheme[i];
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

Win32Error readIndex(const std::string& scheme, const char* subgroup, const char* setting, bool ac,
                     std::uint32_t& value) {
    if (!isSchemeGuid(scheme)) return kErrorInvalidParameter;
    value = readDwordValue(RegistryHive::CurrentUser, settingKey(scheme, subgroup, setting),
                           ac ? "ACSettingIndex" : "DCSettingIndex")
                .value_or(defaultIndex(setting, ac));
    return kErrorSuccess;
}

Win32Error writeIndex(const std::string& scheme, const char* subgroup, const char* setting, bool ac,
                      std::uint32_t value) {
    if (!isSchemeGuid(scheme)) return kErrorInvalidParameter;
    return writeDwordValue(RegistryHive::CurrentUser, settingKey(scheme, subgroup, setting),
                           ac ? "ACSettingIndex" : "DCSettingIndex", value);
}

std::string readWord(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string word;
    in >> word;
    return word;
}

}  // namespace

Win32Error powerGetActiveScheme(std::string& scheme) {
    scheme = readStringValue(RegistryHive::CurrentUser, kSchemesKey, "ActivePowerScheme")
                 .value_or(kBalancedScheme);
    return kErrorSuccess;
}

Win32Error powerSetActiveScheme(const std::string& scheme) {
    if (!isSchemeGuid(scheme)) return kErrorInvalidParameter;
    return writeStringValue(RegistryHive::CurrentUser, kSchemesKey, "ActivePowerScheme", scheme);
}

Win32Error powerReadACValueIndex(const std::string& scheme, const char* subgroup,
                                 const char* setting, std::uint32_t& value) {
    return readIndex(scheme, subgroup, setting, true, value);
}

Win32Error powerReadDCValueIndex(const std::string& scheme, const char* subgroup,
                                 const char* setting, std::uint32_t& value) {
    return readIndex(scheme, subgroup, setting, false, value);
}

Win32Error powerWriteACValueIndex(const std::string& scheme, const char* subgroup,
                                  const char* setting, std::uint32_t value) {
    return writeIndex(scheme, subgroup, setting, true, value);
}

Win32Error powerWriteDCValueIndex(const std::string& scheme, const char* subgroup,
                                  const char* setting, std::uint32_t value) {
    return writeIndex(scheme, subgroup, setting, false, value);
}

Win32Error powerWriteSettingAttributes(const char* subgroup, const char* setting,
                                       std::uint32_t attributes) {
    return writeDwordValue(RegistryHive::CurrentUser,
                           std::string(kSettingsKey) + "\\" + subgroup + "\\" + setting,
                           "Attributes", attributes);
}

bool getPowerCapabilities(PowerCapabilities& capabilities) {
    const char* configured = std::getenv("QUILLORA_POWER_SUPPLY_DIR");
    const std::filesystem::path folder =
        configured != nullptr ? configured : "/sys/class/power_supply";
    std::error_code error;
    std::filesystem::directory_iterator supplies(folder, error);
    if (error) return false;
    capabilities = {};
    for (const auto& supply : supplies) {
        const std::string type = readWord(supply.path() / "type");
        // A battery whose scope is "Device" powers a mouse or headset, not the system.
        if (type == "Battery" && readWord(supply.path() / "scope") != "Device") {
            capabilities.systemBatteriesPresent = true;
        }
        if (type == "UPS") {
            capabilities.systemBatteriesPresent = true;
            capabilities.batteriesAreShortTerm = true;
        }
    }
    return true;
}

}  // namespace quillora::platform
