// What the user hive says about the screensaver and the display power, read
// as the Windows shell reads it: "Control Panel\Desktop" (ScreenSaveActive,
// SCRNSAVE.EXE, ScreenSaveTimeOut, ScreenSaverIsSecure) and the active power
// scheme's video settings (platform/power.h).
//
// Plain values and a function without state; any thread.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace quillora::desktop {

// The keys whose change notifications cover every value read here. A
// configurator's power scheme writes end with the active scheme being set,
// which writes ActivePowerScheme into the schemes key: as on Windows, a
// scheme's new timeouts apply from then on.
inline constexpr std::string_view kScreensaverKey = "Control Panel\\Desktop";
inline constexpr std::string_view kPowerSchemesKey =
    "SYSTEM\\CurrentControlSet\\Control\\Power\\User\\PowerSchemes";

// A display timeout for each power source; zero means never.
struct DisplayTimeouts {
    std::chrono::seconds mains{};
    std::chrono::seconds battery{};

    bool operator==(const DisplayTimeouts&) const = default;
};

struct ScreensaverSettings {
    // ScreenSaveActive is "1" and SCRNSAVE.EXE names a program.
    bool enabled = false;
    std::string program;                // SCRNSAVE.EXE, as written
    std::chrono::seconds timeout{600};  // ScreenSaveTimeOut; above zero
    bool secure = false;                // ScreenSaverIsSecure
    DisplayTimeouts displayOff;         // the scheme's video power-down timeout
    DisplayTimeouts lockedDisplayOff;   // the scheme's console-lock display timeout
    // ActivePowerScheme is written: every display timeout the configurator
    // sets ends with it. Until then the timeouts above are the Balanced
    // scheme's defaults, which nobody chose, and the desktop's own display
    // power stays.
    bool powerSchemeChosen = false;

    bool operator==(const ScreensaverSettings&) const = default;
};

// The current user's values now. A missing or unreadable value reads as
// Windows' default (a timeout of zero or less as the default 600 seconds,
// so the idle time never collapses to nothing); nothing fails.
ScreensaverSettings readScreensaverSettings();

}  // namespace quillora::desktop
