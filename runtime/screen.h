// The X display as the program sees it: monitors in the order XRandR
// reports them, the primary screen's size, the monitor nearest a point, the
// cursor position, and hiding the cursor.
//
// UI thread only: the display connection belongs to that thread and stays
// open until the process ends (a hidden cursor stays hidden until then).
#pragma once

#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace quillora::runtime {

struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct MonitorInfo {
    ScreenRect rect;
    bool primary = false;
    std::string name;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// The UI thread's display connection; null without a display.
Display* UiDisplay();

// Every monitor, in the order the display reports them; one monitor
// covering the whole screen when XRandR knows none.
std::vector<MonitorInfo> Monitors();
// The primary monitor (the first one when none is primary); an empty one
// without a display.
MonitorInfo PrimaryMonitor();
// The primary monitor's size; 0 x 0 without a display.
ScreenPoint PrimaryScreenSize();
// The monitor that contains the point, else the nearest one.
std::optional<MonitorInfo> MonitorFromPoint(int x, int y);
std::optional<ScreenPoint> CursorPosition();
// True when a window manager runs on the display (one that says so, as the
// EWMH conventions ask: _NET_SUPPORTING_WM_CHECK).
bool WindowManagerRuns();

// How a window placed by Chromium is to look once shown.
struct WindowLook {
    bool fullScreen = false;  // covers exactly the monitor it was placed on
    bool borderless = false;  // no frame or title bar of a window manager
};

// Gives the top-level window that Chromium placed at `rect` (with that size,
// or a pixel less, which is what Chromium makes of a window as large as a
// monitor) its look; false when no such window is in sight yet. Without a
// window manager the window is set to exactly `rect`; with one,
// the window manager is asked for its full-screen state on the monitor that
// holds `rect` (_NET_WM_FULLSCREEN_MONITORS where it knows that, and
// _NET_WM_STATE_FULLSCREEN), and a borderless window for no decoration.
bool ApplyWindowLook(const ScreenRect& rect, const WindowLook& look);

// A helper window of Chromium's: an app window, told from the pop-ups it
// opens (which share its WM_CLASS) by its title, or by its size before its
// page named it.
struct HelperWindow {
    std::string instanceName;  // held by the WM_CLASS instance name
    std::string title;
    int width = 0;
    int height = 0;
};
// The X window of `which`; 0 while there is none.
unsigned long FindHelperWindow(const HelperWindow& which);

// Keeps a window out of sight for good, a window manager or not: withdrawn
// (unmapped, so a window manager forgets it and neither frames it nor lists
// it in a task bar), parked off-screen and left to no window manager should
// it be mapped again.
void WithdrawWindow(unsigned long window);
// Hides the cursor everywhere on the display until the process ends.
bool HideCursor();

}  // namespace quillora::runtime
