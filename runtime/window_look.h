// How Chromium's windows look once shown: full screen on their monitor and
// without a window manager's frame, asked of the window manager where one
// runs and done by hand where none does. Which window is whose is
// page_windows.h's.
//
// UI thread only, on the UI thread's display (screen.h). Chromium's windows
// come and go: requests about one that vanished fail inside the X11 layer's
// error trap and end nothing.
#pragma once

#include "runtime/screen.h"

namespace quillora::runtime {

// True when a window manager runs on the display (one that says so, as the
// EWMH conventions ask: _NET_SUPPORTING_WM_CHECK).
bool WindowManagerRuns();

// How a window placed by Chromium is to look once shown.
struct WindowLook {
    bool fullScreen = false;  // covers exactly the monitor it was placed on
    bool borderless = false;  // no frame or title bar of a window manager
};

// Gives `window`, a top-level window of Chromium's meant to be at `rect`,
// its look; true once it covers `rect` exactly, which takes a few calls (or,
// under a window manager, once asked, for a window not full screen, which
// the window manager places).
// Without a window manager the window is set to exactly `rect` once
// Chromium put it there (with that size, or a pixel less); with one, when
// `ask`, the window manager is asked for its full-screen state on the
// monitor that holds `rect` (_NET_WM_FULLSCREEN_MONITORS where it knows
// that, and _NET_WM_STATE_FULLSCREEN, which also stacks it above panels and
// docks), and a borderless window for no decoration. Where the window
// manager first placed it does not matter.
bool ApplyWindowLook(unsigned long window, const ScreenRect& rect, const WindowLook& look,
                     bool ask);

}  // namespace quillora::runtime
