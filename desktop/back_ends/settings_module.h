// The desktops' own settings back ends (GSettings, xfconf, Plasma, LXQt's
// and LXDE's file managers) live in a
// module of their own, libquillora-desktop-settings.so, which the service
// loads only when the session's desktop asks for one of them: GIO and
// sd-bus, and all they bring along, then never weigh on a desktop that the
// X11 back end serves.
//
// The entry is called on the service's main thread; what it makes belongs
// to the caller, who keeps the module loaded while it lives.
#pragma once

#include <string>

#include "desktop/back_ends/back_end_choice.h"

namespace quillora::desktop {

// The module's file, looked for beside the running program unless
// QUILLORA_DESKTOP_SETTINGS_MODULE names it.
inline constexpr const char* kSettingsModuleFile = "libquillora-desktop-settings.so";

// What the module is asked to make: a GSettings, xfconf, Plasma, LXQt or
// LXDE back end.
struct SettingsBackEndRequest {
    BackEndChoice choice;
    MonitorList monitors;  // for xfconf
};

inline constexpr const char* kSettingsModuleEntry = "quilloraMakeSettingsBackEnd";

}  // namespace quillora::desktop

// The module's one export: the back end `request` names, or null with the
// reason in `whyNot`. The caller owns the result. Only the module defines
// it; the service finds it by name (kSettingsModuleEntry).
extern "C" quillora::desktop::DesktopBackEnd* quilloraMakeSettingsBackEnd(
    const quillora::desktop::SettingsBackEndRequest& request, std::string& whyNot);

namespace quillora::desktop {

using MakeSettingsBackEnd = decltype(&quilloraMakeSettingsBackEnd);

}  // namespace quillora::desktop
