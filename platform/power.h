// The power management stand-ins: the active power scheme's setting indexes
// and attributes (PowerGetActiveScheme, PowerRead/WriteAC/DCValueIndex,
// PowerWriteSettingAttributes, PowerSetActiveScheme) and the machine's power
// capabilities (GetPwrCapabilities).
//
// The scheme lives in the user hive in Windows' own layout:
//   SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes  "ActivePowerScheme"
//   ...\PowerSchemes\{scheme}\{subgroup}\{setting}  "ACSettingIndex", "DCSettingIndex"
//   SYSTEM\CurrentControlSet\Control\Power\PowerSettings\{subgroup}\{setting}  "Attributes"
// A setting that was never written reads as the Balanced scheme's default.
// Capabilities come from /sys/class/power_supply ($QUILLORA_POWER_SUPPLY_DIR).
//
// No state; any thread. Every call that can fail answers a Windows error
// number.
#pragma once

#include <cstdint>
#include <string>

#include "platform/waitable_event.h"
#include "platform/win32_error.h"

namespace quillora::platform {

// GUIDs in their registry form: lower case, without braces.
inline constexpr const char* kBalancedScheme = "381b4222-f694-41f0-9685-ff5bb260df2e";
inline constexpr const char* kVideoSubgroup = "7516b95f-f776-4464-8c53-06167f40cc99";
inline constexpr const char* kVideoPowerdownTimeout = "3c0bc021-c8a8-4e07-a973-6b14cbcb2b7e";
inline constexpr const char* kVideoConsoleLockTimeout = "8ec4b3a5-6868-48c2-be75-4f3044be88a7";

// The active scheme's GUID (the Balanced scheme until another is set).
Win32Error powerGetActiveScheme(std::string& scheme);
Win32Error powerSetActiveScheme(const std::string& scheme);

Win32Error powerReadACValueIndex(const std::string& scheme, const char* subgroup,
                                 const char* setting, std::uint32_t& value);
Win32Error powerReadDCValueIndex(const std::string& scheme, const char* subgroup,
                                 const char* setting, std::uint32_t& value);
Win32Error powerWriteACValueIndex(const std::string& scheme, const char* subgroup,
                                  const char* setting, std::uint32_t value);
Win32Error powerWriteDCValueIndex(const std::string& scheme, const char* subgroup,
                                  const char* setting, std::uint32_t value);
Win32Error powerWriteSettingAttributes(const char* subgroup, const char* setting,
                                       std::uint32_t attributes);

struct PowerCapabilities {
    bool systemBatteriesPresent = false;  // a battery that powers the system
    bool batteriesAreShortTerm = false;   // an uninterruptible power supply
};

// False (nothing read) when the power supply folder cannot be listed.
bool getPowerCapabilities(PowerCapabilities& capabilities);

// True when mains power feeds the machine: a supply of type "Mains" or "USB"
// is online. Without one, a system battery (or a UPS) that is discharging
// means battery power; a machine with no system battery, or whose supplies
// cannot be read, counts as on mains. False: battery.
bool onMainsPower();

// The one-shot change notification of the power source, as
// regNotifyChangeKeyValue is for a key: `event` is reset now and signalled
// at the next kernel event of a power supply (plugged, unplugged, a battery's
// charge or state), and is then armed no more. Fails with the socket's error
// when the kernel's event socket cannot be opened or bound (no netlink in a
// sandbox, no descriptors left), kErrorInvalidHandle for an invalid event.
Win32Error notifyPowerSourceChange(WaitableEvent& event);

}  // namespace quillora::platform
