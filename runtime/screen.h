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
// The primary monitor's size (the first monitor's when none is primary);
// 0 x 0 without a display.
ScreenPoint PrimaryScreenSize();
// The monitor that contains the point, else the nearest one.
std::optional<MonitorInfo> MonitorFromPoint(int x, int y);
std::optional<ScreenPoint> CursorPosition();
// Chromium keeps its windows a pixel smaller than a monitor they would
// cover. Sets the top-level window that Chromium placed at (x, y) with
// that size, or a pixel less, to exactly width x height; false when no such
// window is in sight.
bool PlaceWindowExactly(int x, int y, int width, int height);
// Hides the cursor everywhere on the display until the process ends.
bool HideCursor();

}  // namespace quillora::runtime
