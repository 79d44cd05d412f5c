// The X display as the program sees it: monitors in the order XRandR
// reports them, the primary screen's size, the monitor nearest a point, the
// cursor position, and hiding the cursor. Placing Chromium's windows is
// window_look.h's, finding its helper windows helper_window.h's.
//
// UI thread only: the display connection belongs to that thread and stays
// open until the process ends (a hidden cursor stays hidden until then).
// Requests about other clients' windows, which may vanish at any time, go
// through the X11 layer's error trap, so a failed one ends nothing.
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

// Every monitor, in the order the display reports them (the X11 layer's
// list: XRandR 1.5 monitors, else one primary monitor covering the whole
// screen).
std::vector<MonitorInfo> Monitors();
// The primary monitor (the first one when none is primary); an empty one
// without a display.
MonitorInfo PrimaryMonitor();
// The primary monitor's size; 0 x 0 without a display.
ScreenPoint PrimaryScreenSize();
// The monitor that contains the point, else the nearest one.
std::optional<MonitorInfo> MonitorFromPoint(int x, int y);
std::optional<ScreenPoint> CursorPosition();
// Hides the cursor everywhere on the display until the process ends.
bool HideCursor();

}  // namespace quillora::runtime
