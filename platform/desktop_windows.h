// The display's top-level windows as another program sees them: the
// stand-in for EnumWindows, IsWindowVisible and GetWindowThreadProcessId, and
// for bringing a window to the front (ShowWindow(SW_RESTORE),
// SetForegroundWindow, SetFocus, SetActiveWindow).
//
// Each call opens its own connection to $DISPLAY and closes it again; no
// state; any thread. Without a display there are no windows. A window that
// vanishes meanwhile fails inside the X11 layer's error trap and is left
// out.
#pragma once

#include <cstdint>
#include <vector>

namespace quillora::platform {

struct TopLevelWindow {
    std::uint64_t id = 0;  // the X window
    int processId = 0;     // from _NET_WM_PID; 0 when the window names none
    // Mapped and showing at least one pixel of the screen: a window parked
    // off-screen counts as hidden, as it cannot be seen.
    bool visible = false;
};

// Every top-level window, top of the stacking order first (as EnumWindows).
std::vector<TopLevelWindow> topLevelWindows();

// Maps and raises the window, gives it the input focus and asks a window
// manager, where one runs, to activate it (_NET_ACTIVE_WINDOW). False when
// there is no display or no such window.
bool bringWindowForward(std::uint64_t id);

}  // namespace quillora::platform
