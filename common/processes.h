// Facts about the running system that both programs ask: another running
// instance, and whether the Windows 8 behaviours apply.
//
// No state; any thread.
#pragma once

#include <string_view>

namespace quillora {

// The id of the first other running process of this user's session whose
// executable file name equals `name` ignoring letter case ("Quillora",
// "QuilloraAssistant"), or -1. Other users' processes never count, nor the
// user's processes of another session (platform::sharesSession): their
// windows cannot be reached from here, whatever they named their programs.
int findProcessByName(std::string_view name);

// True when the system behaves as Windows 8 (6.2) or later.
bool isWindows8OrLater();

}  // namespace quillora
