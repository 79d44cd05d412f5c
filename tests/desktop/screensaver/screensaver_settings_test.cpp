/*
 * Checks readScreensaverSettings against values written into a sandboxed user hive. Each case
 * starts from an empty registry, writes its values, reads the settings back and compares the whole
 * result with the defaults plus the case's changes. Screensaver values sit under kScreensaverKey
 * as strings. Display timeouts come from power-scheme subkeys as DWORDs, with separate values for
 * mains and battery.
 */
#include "desktop/screensaver/screensaver_settings.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/power.h"
#include "platform/registry_values.h"
#include "tests/support/registry_sandbox.h"

namespace quillora::desktop {
namespace {

using platform::RegistryHive;
using std::chrono::seconds;

// One value of the user hive, as a configurator or the shell writes it.
struct HiveValue {
    std::string key;
    std::string name;
    // The alternative held picks the writer, a string value or a DWORD value, so a case can store
    // a flag with the wrong type.
    std::variant<std::string, std::uint32_t> data;
};

void write(const HiveValue& value) {
    const platform::Win32Error error =
        std::holds_alternative<std::string>(value.data)
            ? platform::writeStringValue(RegistryHive::CurrentUser, value.key, value.name,
                                         std::get<std::string>(value.data))
            : platform::writeDwordValue(RegistryHive::CurrentUser, value.key, value.name,
                                        std::get<std::uint32_t>(value.data));
    // A failed ASSERT here returns only from this helper, and the case then reads whatever was
    // written before it.
    ASSERT_EQ(error, platform::kErrorSuccess) << value.key << " " << value.name;
}

HiveValue desktop(const char* name, std::variant<std::string, std::uint32_t> data) {
    return {std::string(kScreensaverKey), name, std::move(data)};
}

constexpr const char* kOtherScheme = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";

HiveValue activeScheme(const char* scheme) {
    return {std::string(kPowerSchemesKey), "ActivePowerScheme", std::string(scheme)};
}

// For example, index(balanced, powerdown, true, 0) writes DWORD 0 as ACSettingIndex under
// kPowerSchemesKey\<balanced>\kVideoSubgroup\<powerdown>, while false picks DCSettingIndex.
HiveValue index(const char* scheme, const char* setting, bool mains, std::uint32_t secondsValue) {
    return {std::string(kPowerSchemesKey) + "\\" + scheme + "\\" + platform::kVideoSubgroup + "\\" +
                setting,
            mains ? "ACSettingIndex" : "DCSettingIndex", secondsValue};
}

// What a hive with nothing written reads as: Windows' defaults and the
// Balanced scheme's.
ScreensaverSettings defaults() {
    ScreensaverSettings settings;
    // Pairs are {mains, battery}, matching ACSettingIndex and DCSettingIndex, and every other
    // field keeps the struct's own default.
    settings.displayOff = {seconds(600), seconds(300)};
    settings.lockedDisplayOff = {seconds(60), seconds(60)};
    return settings;
}

template <typename Change>
ScreensaverSettings defaultsWith(Change change) {
    ScreensaverSettings settings = defaults();
    change(settings);
    return settings;
}

TEST(ScreensaverSettingsTest, ReadAsTheShellReadsTheHive) {
    const char* balanced = platform::kBalancedScheme;
    const char* powerdown = platform::kVideoPowerdownTimeout;
    const char* lock = platform::kVideoConsoleLockTimeout;
    const std::string player = "/usr/bin/quillora-player";
    const struct {
        const char* label;
        std::vector<HiveValue> hive;
        ScreensaverSettings expected;
    } cases[] = {
        {"nothing written", {}, defaults()},
        {"registered and active",
         {desktop("SCRNSAVE.EXE", player), desktop("ScreenSaveActive", "1")},
         defaultsWith([&](auto& s) {
             // Enabled needs both a non-empty program and ScreenSaveActive written as the string
             // "1". A DWORD 1 leaves it off, though the program is still read.
             s.enabled = true;
             s.program = player;
         })},
        {"active without a program", {desktop("ScreenSaveActive", "1")}, defaults()},
        {"active with an empty program",
         {desktop("SCRNSAVE.EXE", ""), desktop("ScreenSaveActive", "1")},
         defaults()},
        {"registered, not active",
         {desktop("SCRNSAVE.EXE", player), desktop("ScreenSaveActive", "0")},
         defaultsWith([&](auto& s) { s.program = player; })},
        {"active of the wrong type",
         {desktop("SCRNSAVE.EXE", player), desktop("ScreenSaveActive", 1u)},
         defaultsWith([&](auto& s) { s.program = player; })},
        {"timeout", {desktop("ScreenSaveTimeOut", "5")}, defaultsWith([](auto& s) {
             // Only a positive whole number is taken, so zero, a negative or other text keep the
             // default timeout.
             s.timeout = seconds(5);
         })},
        {"timeout zero", {desktop("ScreenSaveTimeOut", "0")}, defaults()},
        {"timeout negative", {desktop("ScreenSaveTimeOut", "-30")}, defaults()},
        {"timeout not a number", {desktop("ScreenSaveTimeOut", "10 minutes")}, defaults()},
        {"secure", {desktop("ScreenSaverIsSecure", "1")}, defaultsWith([](auto& s) {
             s.secure = true;
         })},
        {"not secure", {desktop("ScreenSaverIsSecure", "0")}, defaults()},
        {"secure as anything else", {desktop("ScreenSaverIsSecure", "yes")}, defaults()},
        {"the Balanced scheme's own timeouts, never on mains",
         {index(balanced, powerdown, true, 0), index(balanced, powerdown, false, 120),
          index(balanced, lock, true, 30), index(balanced, lock, false, 15)},
         defaultsWith([](auto& s) {
             // A mains powerdown of 0 is kept as 0 rather than falling back to 600, unlike a zero
             // screensaver timeout.
             s.displayOff = {seconds(0), seconds(120)};
             s.lockedDisplayOff = {seconds(30), seconds(15)};
         })},
        {"another active scheme",
         {index(balanced, powerdown, true, 1), index(kOtherScheme, powerdown, true, 900),
          index(kOtherScheme, powerdown, false, 180), activeScheme(kOtherScheme)},
         defaultsWith([](auto& s) {
             // Only the active scheme's values count: Balanced's mains 1 is ignored, and the lock
             // timeouts the other scheme lacks stay at the defaults.
             s.displayOff = {seconds(900), seconds(180)};
             s.powerSchemeChosen = true;
         })},
        {"another scheme written but not active",
         {index(kOtherScheme, powerdown, true, 900), index(kOtherScheme, lock, false, 5)},
         defaults()},
        {"an active scheme that is no GUID reads as Balanced",
         {index(balanced, powerdown, true, 42), activeScheme("..\\Elsewhere")},
         defaultsWith([](auto& s) {
             // A non-GUID active scheme falls back to Balanced, whose 42 applies, yet
             // powerSchemeChosen is still set, as in every case here that writes
             // ActivePowerScheme.
             s.displayOff.mains = seconds(42);
             s.powerSchemeChosen = true;
         })},
        {"the Balanced scheme applied as the configurator does",
         {activeScheme(balanced)},
         defaultsWith([](auto& s) { s.powerSchemeChosen = true; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh sandbox per case keeps one case's values out of the next.
        testing::RegistrySandbox registry;
        for (const HiveValue& value : c.hive) write(value);
        EXPECT_EQ(readScreensaverSettings(), c.expected);
    }
}

}  // namespace
}  // namespace quillora::desktop
