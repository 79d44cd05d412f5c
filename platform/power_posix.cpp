/*
 * Maps the power scheme calls onto values in the current user's registry hive, and derives power
 * capabilities and the power source from the power supply folder. Reads and writes of setting
 * indexes share readIndex and writeIndex, which check the scheme GUID's shape before touching the
 * registry. A value that was never stored reads as a built-in default. The supply folder is read
 * again on each call, so each answer reflects the folder at that moment.
 */
#include "platform/power.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/registry_values.h"
#include "platform/win32_error.h"

namespace quillora::platform {
namespace {

constexpr std::string_view kSchemesKey =
    "SYSTEM\\CurrentControlSet\\Control\\Power\\User\\PowerSchemes";
constexpr std::string_view kSettingsKey =
    "SYSTEM\\CurrentControlSet\\Control\\Power\\PowerSettings";

// The parts are joined as given, with no case folding and no braces added.
std::string settingKey(const std::string& scheme, const char* subgroup, const char* setting) {
    return std::string(kSchemesKey) + "\\" + scheme + "\\" + subgroup + "\\" + setting;
}

// The Balanced scheme's values for the settings the program reads.
std::uint32_t defaultIndex(std::string_view setting, bool ac) {
    // Matches the setting's GUID text exactly: the video powerdown timeout gives 600 on AC and 300
    // on DC, the console lock timeout gives 60 on both, and any other setting gives 0.
    if (setting == kVideoPowerdownTimeout) return ac ? 600 : 300;
    if (setting == kVideoConsoleLockTimeout) return 60;
    return 0;
}

bool isSchemeGuid(std::string_view scheme) {
    // Accepts only the 36-character 8-4-4-4-12 form, with dashes at offsets 8, 13, 18 and 23 and
    // hex digits elsewhere; letters of either case pass, and a braced GUID fails the length check.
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
    // A malformed scheme fails before any registry access; a well-formed one always succeeds, with
    // the default standing in whenever readDwordValue yields no value.
    if (!isSchemeGuid(scheme)) return kErrorInvalidParameter;
    value = readDwordValue(RegistryHive::CurrentUser, settingKey(scheme, subgroup, setting),
                           ac ? "ACSettingIndex" : "DCSettingIndex")
                .value_or(defaultIndex(setting, ac));
    return kErrorSuccess;
}

Win32Error writeIndex(const std::string& scheme, const char* subgroup, const char* setting, bool ac,
                      std::uint32_t value) {
    if (!isSchemeGuid(scheme)) return kErrorInvalidParameter;
    // The registry write's own result is returned unchanged.
    return writeDwordValue(RegistryHive::CurrentUser, settingKey(scheme, subgroup, setting),
                           ac ? "ACSettingIndex" : "DCSettingIndex", value);
}

// Reads the first whitespace-separated word; a missing file yields no word, which then matches
// none of the expected values.
std::string readWord(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string word;
    in >> word;
    return word;
}

// One entry of the power supply folder, with the attributes read here.
struct Supply {
    std::string type;    // Mains, USB, Battery, UPS ...
    std::string scope;   // "Device" for a battery of a mouse or headset
    std::string online;  // "1" or "0" for mains, USB and UPS supplies
    std::string status;  // Charging, Discharging, Full ... for batteries

    // A battery scoped "Device", such as a mouse's, is excluded; a UPS always counts.
    bool powersTheSystem() const {
        return (type == "Battery" && scope != "Device") || type == "UPS";
    }
};

// The supplies of /sys/class/power_supply ($QUILLORA_POWER_SUPPLY_DIR);
// nullopt when the folder cannot be listed.
std::optional<std::vector<Supply>> readSupplies() {
    // When set, the environment variable replaces the standard path entirely.
    const char* configured = std::getenv("QUILLORA_POWER_SUPPLY_DIR");
    const std::filesystem::path folder =
        configured != nullptr ? configured : "/sys/class/power_supply";
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    // Only a failure to open the folder gives nullopt; an empty folder gives an empty list.
    if (error) return std::nullopt;
    std::vector<Supply> supplies;
    for (const auto& entry : entries) {
        const std::filesystem::path& path = entry.path();
        // Every entry is taken, whatever its kind; a missing attribute file leaves its field
        // empty.
        supplies.push_back({readWord(path / "type"), readWord(path / "scope"),
                            readWord(path / "online"), readWord(path / "status")});
    }
    return supplies;
}

}  // namespace

Win32Error powerGetActiveScheme(std::string& scheme) {
    // With no stored value the Balanced scheme is reported, still as success.
    scheme = readStringValue(RegistryHive::CurrentUser, kSchemesKey, "ActivePowerScheme")
                 .value_or(kBalancedScheme);
    return kErrorSuccess;
}

Win32Error powerSetActiveScheme(const std::string& scheme) {
    // Only the GUID's shape is checked; the scheme does not need to have any settings stored.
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
    // No check is made here: subgroup and setting are joined into the path as given.
    return writeDwordValue(RegistryHive::CurrentUser,
                           std::string(kSettingsKey) + "\\" + subgroup + "\\" + setting,
                           "Attributes", attributes);
}

bool getPowerCapabilities(PowerCapabilities& capabilities) {
    const auto supplies = readSupplies();
    if (!supplies) return false;
    // Cleared first so that no flag survives from an earlier call; each flag is then an OR over
    // all supplies, so a laptop battery plus a mouse battery sets systemBatteriesPresent through
    // the laptop's alone.
    capabilities = {};
    for (const Supply& supply : *supplies) {
        capabilities.systemBatteriesPresent |= supply.powersTheSystem();
        capabilities.batteriesAreShortTerm |= supply.type == "UPS";
    }
    return true;
}

bool onMainsPower() {
    const auto supplies = readSupplies();
    // A folder that cannot be listed counts as mains power.
    if (!supplies) return true;
    bool discharging = false;
    for (const Supply& supply : *supplies) {
        // Any online mains or USB supply decides at once, even while a battery reports
        // Discharging.
        if ((supply.type == "Mains" || supply.type == "USB") && supply.online == "1") return true;
        // A UPS on battery says so by being offline.
        discharging |= supply.powersTheSystem() && (supply.status == "Discharging" ||
                                                    (supply.type == "UPS" && supply.online == "0"));
    }
    // With no system supply discharging (none present, or all charging or full), the answer is
    // mains.
    return !discharging;
}

}  // namespace quillora::platform
