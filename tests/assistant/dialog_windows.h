// The dialogs the assistant shows (its menu, its message boxes) as the X
// server has them, for the process tests to find and click.
//
// Used on the test's main thread only; each call opens and closes its own
// connection to the display.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <X11/Xlib.h>

namespace quillora::testing {

// The top-level window of the display whose WM_CLASS names `program`, and
// the buttons inside it from left to right; 0 and none while it is not there.
struct DialogWindows {
    int count = 0;  // how many there are; the rest is about the last one
    Window dialog = 0;
    XWindowAttributes where{};
    std::vector<std::pair<int, int>> buttonCentres;  // screen coordinates
};

DialogWindows findDialog(const std::string& display, const char* program);

// The xdotool command that moves the pointer to `at` and clicks there.
std::string clickCommand(std::pair<int, int> at);

}  // namespace quillora::testing
