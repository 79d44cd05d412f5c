// The assistant's start-up, message loop and end, in the order the program
// must follow: the start-with-Windows switch, the one-instance rule, the
// tray and its window, the rotator and its watcher, the loop until "Quit".
//
// Runs on the main thread, once per process.
#pragma once

#include <string>
#include <vector>

namespace quillora::assistant {

inline constexpr std::string_view kOnWindowsStartSwitch = "/onWindowsStart";

// Returns the process's exit code; `arguments` include the program path.
int runAssistant(const std::vector<std::string>& arguments);

}  // namespace quillora::assistant
