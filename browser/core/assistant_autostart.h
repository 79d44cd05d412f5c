// The assistant's start with the session, laid for the user who runs the
// configurator: an autostart entry of the user's own
// (${XDG_CONFIG_HOME:-~/.config}/autostart/quillora-assistant.desktop) that
// runs the installed assistant with "/onWindowsStart", as a Windows user's
// start-up entry would. RunAssistantWhenWindowsStart still decides whether
// that start stays; the entry only makes it happen for someone who uses the
// product, not for every account of the machine.
//
// Laid once per user: the user hive remembers it (AssistantAutostartLaid),
// so an entry the user removed, or turned off in the desktop's start-up
// tool, stays as the user left it. A file of that name that is there already
// (the user's own, or one that hides an older system-wide entry) is kept and
// counts as laid.
//
// Called by the configurator's start-up on the main thread, before the
// runtime starts; no state of its own.
#pragma once

#include <string>
#include <string_view>

#include "common/error_code.h"
#include "platform/autostart_entry.h"

namespace quillora {

inline constexpr std::string_view kAssistantAutostartFile = "quillora-assistant.desktop";
// REG_DWORD under HKEY_CURRENT_USER SettingsKey: 1 once the entry was laid.
inline constexpr std::string_view kAssistantAutostartLaidValue = "AssistantAutostartLaid";
inline constexpr std::string_view kOnSessionStartSwitch = "/onWindowsStart";

// The installed assistant: InstallPath + "/assistant/QuilloraAssistant" from
// the machine hive, else the same place seen from the running program when it
// is an installed configurator (InstallPath + "/browser/Quillora"). Empty when
// neither is a file: a build tree is no installation, and an entry naming it
// would outlive it.
std::string installedAssistantProgram();

// The entry for the assistant at `program`.
platform::AutostartEntry assistantAutostartEntry(const std::string& program);

// Lays the entry unless the user hive says it was laid. kSuccess when it was
// laid, was laid before, or a file of its name is there; then the hive
// remembers it. kAssistantNotInstalled when there is no installed assistant,
// and the error of the write otherwise: then nothing is remembered and the
// next start tries again. Each outcome but "laid before" is one log line.
[[nodiscard]] ErrorCode layAssistantAutostartOnce();

}  // namespace quillora
