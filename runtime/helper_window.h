// Chromium's helper windows (the off-screen app window that opens the
// player's pop-ups): finding one by its WM_CLASS instance and title, and
// keeping it out of sight.
//
// UI thread only, on the UI thread's display (screen.h). A window that
// vanished meanwhile fails inside the X11 layer's error trap and ends
// nothing.
#pragma once

#include "platform/x11/window_lookup.h"

namespace quillora::runtime {

// A helper window of Chromium's: an app window, told from the pop-ups it
// opens (which share its WM_CLASS) by its title, or by its size before its
// page named it.
using HelperWindow = platform::x11::WindowIdentity;

// The X window of `which`; 0 while there is none.
unsigned long FindHelperWindow(const HelperWindow& which);

// Keeps a window out of sight for good, a window manager or not: withdrawn
// (unmapped, so a window manager forgets it and neither frames it nor lists
// it in a task bar), parked off-screen and left to no window manager should
// it be mapped again.
void WithdrawWindow(unsigned long window);

// Where windows that must not be seen are parked, and where Chromium's
// windows wait, out of sight, until they are shown.
inline constexpr int kOffScreen = -20000;

}  // namespace quillora::runtime
