/*
 * Wraps one Xlib connection owned by the UI thread. Monitors() turns the X11 layer's monitor list
 * into half-open rectangles. PrimaryMonitor, PrimaryScreenSize and MonitorFromPoint all build on
 * that list. Each call queries the display again rather than caching the monitors.
 */
#include "runtime/screen.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <climits>

#include "platform/x11/monitors.h"
#include "runtime/threads.h"

namespace quillora::runtime {

Display* UiDisplay() {
    DCHECK_CURRENTLY_ON(TID_UI);
    // The connection is opened on the first call only; if that fails, every later call returns
    // null too, with no retry.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

std::vector<MonitorInfo> Monitors() {
    std::vector<MonitorInfo> monitors;
    Display* display = UiDisplay();
    if (display == nullptr) return monitors;
    for (const platform::x11::Monitor& monitor : platform::x11::listMonitors(display)) {
        // Right and bottom are exclusive: a monitor at x 1920 with width 1280 gets right 3200, and
        // its last column is 3199.
        monitors.push_back(
            {{monitor.x, monitor.y, monitor.x + monitor.width, monitor.y + monitor.height},
             monitor.primary,
             monitor.name});
    }
    return monitors;
}

MonitorInfo PrimaryMonitor() {
    const auto monitors = Monitors();
    if (monitors.empty()) return {};
    auto primary = std::find_if(monitors.begin(), monitors.end(),
                                [](const MonitorInfo& m) { return m.primary; });
    // Falls back to the first reported monitor when none is marked primary.
    return primary != monitors.end() ? *primary : monitors.front();
}

ScreenPoint PrimaryScreenSize() {
    const MonitorInfo primary = PrimaryMonitor();
    return {primary.rect.width(), primary.rect.height()};
}

std::optional<MonitorInfo> MonitorFromPoint(int x, int y) {
    std::optional<MonitorInfo> nearest;
    // With no monitors the loop never runs, so the result is nullopt.
    long best = LONG_MAX;
    for (const auto& monitor : Monitors()) {
        if (monitor.rect.contains(x, y)) return monitor;
        // The distance counts to the nearest pixel inside the monitor: x 3300 against right 3200
        // gives dx = 3300 - 3200 + 1 = 101, measured to column 3199.
        const long dx = x < monitor.rect.left     ? monitor.rect.left - x
                        : x >= monitor.rect.right ? x - monitor.rect.right + 1
                                                  : 0;
        const long dy = y < monitor.rect.top       ? monitor.rect.top - y
                        : y >= monitor.rect.bottom ? y - monitor.rect.bottom + 1
                                                   : 0;
        // The strict comparison keeps the earlier monitor when two are equally near.
        if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, nearest = monitor;
    }
    return nearest;
}

std::optional<ScreenPoint> CursorPosition() {
    Display* display = UiDisplay();
    if (display == nullptr) return std::nullopt;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    // XQueryPointer returns false when the pointer is on another screen, and the cursor position
    // is then unknown.
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                       &mask)) {
        return std::nullopt;
    }
    return ScreenPoint{rootX, rootY};
}

bool HideCursor() {
    Display* display = UiDisplay();
    if (display == nullptr) return false;
    XFixesHideCursor(display, DefaultRootWindow(display));
    // The request is flushed here so the cursor hides without waiting for a later request to send
    // the buffer.
    XFlush(display);
    return true;
}

}  // namespace quillora::runtime
