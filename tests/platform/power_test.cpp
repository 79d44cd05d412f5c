/*
 * Tests the power functions against a sandboxed registry and a fake supply folder named by
 * QUILLORA_POWER_SUPPLY_DIR. Scheme writes are checked by searching the sandbox's user hive as
 * text. Capabilities and mains-or-battery answers come from supply folders built fresh for each
 * case. The power-source notification is checked only for arming, and for failing once
 * NoMoreDescriptors lowers the open-file limit.
 */
#include "platform/power.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/waitable_event.h"
#include "platform/win32_error.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

using quillora::testing::RegistrySandbox;
using quillora::testing::ScopedEnv;
using quillora::testing::TempFolder;
using quillora::testing::writeFile;

TEST(PowerTest, UnwrittenSettingsReadAsTheBalancedDefaults) {
    // No value has been written in this sandbox, so each read below must come from the balanced
    // scheme's defaults.
    RegistrySandbox registry;
    std::string scheme;
    ASSERT_EQ(powerGetActiveScheme(scheme), kErrorSuccess);
    EXPECT_EQ(scheme, kBalancedScheme);
    std::uint32_t ac = 0, dc = 0;
    EXPECT_EQ(powerReadACValueIndex(scheme, kVideoSubgroup, kVideoPowerdownTimeout, ac),
              kErrorSuccess);
    EXPECT_EQ(powerReadDCValueIndex(scheme, kVideoSubgroup, kVideoPowerdownTimeout, dc),
              kErrorSuccess);
    // The video powerdown timeout defaults differ by source: 600 on AC and 300 on DC, while the
    // console lock timeout defaults to 60 on AC.
    EXPECT_EQ(ac, 600u);
    EXPECT_EQ(dc, 300u);
    EXPECT_EQ(powerReadACValueIndex(scheme, kVideoSubgroup, kVideoConsoleLockTimeout, ac),
              kErrorSuccess);
    EXPECT_EQ(ac, 60u);
}

TEST(PowerTest, WrittenIndexesLiveInWindowsLayoutOfTheUserHive) {
    RegistrySandbox registry;
    const std::string scheme = kBalancedScheme;
    ASSERT_EQ(powerWriteDCValueIndex(scheme, kVideoSubgroup, kVideoPowerdownTimeout, 120),
              kErrorSuccess);
    ASSERT_EQ(powerWriteACValueIndex(scheme, kVideoSubgroup, kVideoPowerdownTimeout, 0),
              kErrorSuccess);
    ASSERT_EQ(powerWriteSettingAttributes(kVideoSubgroup, kVideoConsoleLockTimeout, 2),
              kErrorSuccess);
    ASSERT_EQ(powerSetActiveScheme(scheme), kErrorSuccess);
    // Both start at 1 so that a read which left them untouched could not pass for the written AC
    // value of 0.
    std::uint32_t ac = 1, dc = 1;
    ASSERT_EQ(powerReadACValueIndex(scheme, kVideoSubgroup, kVideoPowerdownTimeout, ac),
              kErrorSuccess);
    ASSERT_EQ(powerReadDCValueIndex(scheme, kVideoSubgroup, kVideoPowerdownTimeout, dc),
              kErrorSuccess);
    // A written 0 reads back as 0, not as the 600 default, so a stored zero must count as present.
    EXPECT_EQ(ac, 0u);
    EXPECT_EQ(dc, 120u);
    const std::string hive = RegistrySandbox::readText(registry.userHive());
    // The hive is text in registry export layout: a bracketed key, then one "name"=dword:hex line
    // per value. The 120 shows as 00000078, its hex form, and the DC line must come before the AC
    // line.
    EXPECT_NE(
        hive.find(
            "[HKEY_CURRENT_USER\\SYSTEM\\CurrentControlSet\\Control\\Power\\User\\PowerSchemes\\"
            "381b4222-f694-41f0-9685-ff5bb260df2e\\7516b95f-f776-4464-8c53-06167f40cc99\\"
            "3c0bc021-c8a8-4e07-a973-6b14cbcb2b7e]\n\"DCSettingIndex\"=dword:00000078\n"
            "\"ACSettingIndex\"=dword:00000000"),
        std::string::npos)
        << hive;
    // Setting attributes carry no scheme: they sit under PowerSettings, keyed by subgroup and then
    // by setting.
    EXPECT_NE(hive.find("\\PowerSettings\\7516b95f-f776-4464-8c53-06167f40cc99\\"
                        "8ec4b3a5-6868-48c2-be75-4f3044be88a7]\n\"Attributes\"=dword:00000002"),
              std::string::npos);
    EXPECT_NE(hive.find("\"ActivePowerScheme\"=\"381b4222-f694-41f0-9685-ff5bb260df2e\""),
              std::string::npos);
}

TEST(PowerTest, ASchemeThatIsNoGuidIsRefused) {
    RegistrySandbox registry;
    std::uint32_t value = 0;
    // An empty name, a relative path that would climb out of the schemes key, and a GUID one hex
    // digit short in its last group are all refused.
    for (const std::string scheme :
         {"", "..\\..\\Elsewhere", "381b4222-f694-41f0-9685-ff5bb260df2"}) {
        SCOPED_TRACE(scheme);
        EXPECT_EQ(powerReadACValueIndex(scheme, kVideoSubgroup, kVideoPowerdownTimeout, value),
                  kErrorInvalidParameter);
        EXPECT_EQ(powerWriteACValueIndex(scheme, kVideoSubgroup, kVideoPowerdownTimeout, 1),
                  kErrorInvalidParameter);
        EXPECT_EQ(powerSetActiveScheme(scheme), kErrorInvalidParameter);
    }
}

TEST(PowerTest, CapabilitiesFromThePowerSupplies) {
    struct Supply {
        std::string name, type, scope;
    };
    struct Case {
        std::string label;
        std::vector<Supply> supplies;
        bool batteries, shortTerm;
    };
    // A Battery counts as a system battery when its scope is System or missing, but not when it is
    // Device; among these cases only the UPS counts as short-term.
    const Case cases[] = {
        {"desktop", {{"AC", "Mains", ""}}, false, false},
        {"laptop", {{"AC", "Mains", ""}, {"BAT0", "Battery", "System"}}, true, false},
        {"laptop without scope", {{"BAT1", "Battery", ""}}, true, false},
        {"wireless mouse only", {{"hidpp_battery_0", "Battery", "Device"}}, false, false},
        {"desktop on a UPS", {{"ups", "UPS", ""}}, true, true},
        {"nothing", {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        for (const auto& supply : c.supplies) {
            std::filesystem::create_directory(folder / supply.name);
            writeFile(folder / (supply.name + "/type"), supply.type + "\n");
            // The scope file is written only when a scope is given, so the laptop without scope
            // has no such file at all.
            if (!supply.scope.empty())
                writeFile(folder / (supply.name + "/scope"), supply.scope + "\n");
        }
        ScopedEnv env("QUILLORA_POWER_SUPPLY_DIR", folder.path());
        PowerCapabilities capabilities;
        ASSERT_TRUE(getPowerCapabilities(capabilities));
        EXPECT_EQ(capabilities.systemBatteriesPresent, c.batteries);
        EXPECT_EQ(capabilities.batteriesAreShortTerm, c.shortTerm);
    }
    // A supply folder that does not exist makes getPowerCapabilities fail rather than report no
    // batteries.
    ScopedEnv missing("QUILLORA_POWER_SUPPLY_DIR", "/nonexistent/power_supply");
    PowerCapabilities capabilities;
    EXPECT_FALSE(getPowerCapabilities(capabilities));
}

// What a supply's folder holds: its name and attribute files.
struct FakeSupply {
    std::string name;
    std::map<std::string, std::string> attributes;
};

// Each supply becomes a folder, and each attribute becomes a file whose text ends in a newline, so
// the code under test must strip it.
void makeSupplies(const TempFolder& folder, const std::vector<FakeSupply>& supplies) {
    for (const auto& supply : supplies) {
        std::filesystem::create_directory(folder / supply.name);
        for (const auto& [attribute, value] : supply.attributes) {
            writeFile(folder / (supply.name + "/" + attribute), value + "\n");
        }
    }
}

TEST(PowerTest, MainsOrBatteryFromThePowerSupplies) {
    const FakeSupply mainsOnline{"AC", {{"type", "Mains"}, {"online", "1"}}};
    const FakeSupply mainsOffline{"AC", {{"type", "Mains"}, {"online", "0"}}};
    const FakeSupply usbOnline{"ucsi-source-psy-1", {{"type", "USB"}, {"online", "1"}}};
    const FakeSupply discharging{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}}};
    const FakeSupply charging{"BAT0", {{"type", "Battery"}, {"status", "Charging"}}};
    const FakeSupply full{"BAT0", {{"type", "Battery"}, {"status", "Full"}}};
    const FakeSupply mouseDischarging{
        "hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}}};
    const FakeSupply upsOnline{"ups", {{"type", "UPS"}, {"online", "1"}, {"status", "Full"}}};
    const FakeSupply upsOnBattery{"ups", {{"type", "UPS"}, {"online", "0"}}};
    // Any online Mains, USB or UPS supply means mains, whatever a battery reports. Without one, a
    // discharging system battery or an offline UPS means battery. A Device battery is ignored, and
    // with nothing to go by the answer is mains.
    const struct {
        std::string label;
        std::vector<FakeSupply> supplies;
        bool mains;
    } cases[] = {
        {"desktop", {mainsOnline}, true},
        {"laptop plugged in", {mainsOnline, charging}, true},
        {"laptop plugged in, stale battery state", {mainsOnline, discharging}, true},
        {"laptop charging over USB", {mainsOffline, usbOnline, discharging}, true},
        {"laptop unplugged", {mainsOffline, discharging}, false},
        {"battery only, discharging", {discharging}, false},
        {"battery only, full", {full}, true},
        {"desktop with a wireless mouse", {mouseDischarging}, true},
        {"desktop on a UPS with power", {upsOnline}, true},
        {"desktop on a UPS without power", {upsOnBattery}, false},
        {"mains offline, no battery", {mainsOffline}, true},
        {"nothing", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        makeSupplies(folder, c.supplies);
        ScopedEnv env("QUILLORA_POWER_SUPPLY_DIR", folder.path());
        EXPECT_EQ(onMainsPower(), c.mains);
    }
    // Unlike the capabilities, a missing supply folder is no error here: the answer falls back to
    // mains.
    ScopedEnv missing("QUILLORA_POWER_SUPPLY_DIR", "/nonexistent/power_supply");
    EXPECT_TRUE(onMainsPower());
}

// Holds the process to the descriptors it has open now, so that the next
// one cannot be made; restores the limit when it goes.
class NoMoreDescriptors {
  public:
    // dup returns the lowest free descriptor number, so every number below it is taken; a soft
    // limit equal to it blocks any new descriptor. With 0 to 5 open, for example, dup gives 6 and
    // the limit becomes 6.
    NoMoreDescriptors() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        rlimit limit = saved_;
        limit.rlim_cur = static_cast<rlim_t>(lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ~NoMoreDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

  private:
    rlimit saved_{};
};

// No power supply event can be made to happen here, so the delivery itself
// is not tested: arming works and resets the event (where this machine's
// kernel lets us open the socket), and a socket that cannot be made is an
// error that leaves the event as it was.
TEST(PowerTest, ThePowerSourceNotificationArmsOrFailsCleanly) {
    // The event starts signalled so that a successful arm, which resets it, shows up as a
    // timed-out zero wait.
    WaitableEvent event(WaitableEvent::ResetMode::Manual, true);
    const Win32Error error = notifyPowerSourceChange(event);
    const bool armed =
        waitForAny({&event}, std::chrono::milliseconds(0)).outcome == WaitResult::Outcome::TimedOut;
    // The reset must happen exactly when the call reports success; on a mismatch the error's
    // number is printed.
    EXPECT_EQ(armed, error == kErrorSuccess) << toNumber(error);
    if (error == kErrorSuccess) {
        // Armed again, the first source is replaced.
        EXPECT_EQ(notifyPowerSourceChange(event), kErrorSuccess);
    }

    WaitableEvent signalled(WaitableEvent::ResetMode::Manual, true);
    Win32Error starved = kErrorSuccess;
    std::optional<WaitableEvent> invalid;
    {
        NoMoreDescriptors limit;
        starved = notifyPowerSourceChange(signalled);
        // An event created while no descriptor can be opened comes out invalid, without throwing.
        invalid.emplace(WaitableEvent::ResetMode::Manual);
    }
    // Looked at, and destroyed, once descriptors are back: the undefined
    // behaviour sanitizer's own type checks need one.
    EXPECT_FALSE(invalid->isValid());
    EXPECT_EQ(notifyPowerSourceChange(*invalid), kErrorInvalidHandle);
    EXPECT_EQ(starved, kErrorTooManyOpenFiles);
    EXPECT_EQ(waitForAny({&signalled}, std::chrono::milliseconds(0)).outcome,
              WaitResult::Outcome::Signalled);
}
}  // namespace
}  // namespace quillora::platform
