#include "runtime/screen.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace quillora::runtime {

namespace {

// Chromium's windows come and go while we look at them: a request about a
// window that is gone fails, and that must not end the process (Xlib's
// default handler exits).
int ignoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

Display* UiDisplay() {
    static Display* display = [] {
        XSetErrorHandler(&ignoreXError);
        return XOpenDisplay(nullptr);
    }();
    return display;
}

std::vector<MonitorInfo> Monitors() {
    std::vector<MonitorInfo> monitors;
    Display* display = UiDisplay();
    if (display == nullptr) return monitors;
    const Window root = DefaultRootWindow(display);
    int count = 0;
    if (XRRMonitorInfo* infos = XRRGetMonitors(display, root, True, &count)) {
        for (int i = 0; i < count; ++i) {
            MonitorInfo monitor;
            monitor.rect = {infos[i].x, infos[i].y, infos[i].x + infos[i].width, infos[i].y + infos[i].height};
            monitor.primary = infos[i].primary != 0;
            if (char* name = XGetAtomName(display, infos[i].name)) {
                monitor.name = name;
                XFree(name);
            }
            monitors.push_back(monitor);
        }
        XRRFreeMonitors(infos);
    }
    if (monitors.empty()) {
        const int screen = DefaultScreen(display);
        monitors.push_back({{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)}, true, "screen"});
    }
    return monitors;
}

ScreenPoint PrimaryScreenSize() {
    const auto monitors = Monitors();
    if (monitors.empty()) return {};
    auto primary = std::find_if(monitors.begin(), monitors.end(), [](const MonitorInfo& m) { return m.primary; });
    const MonitorInfo& chosen = primary != monitors.end() ? *primary : monitors.front();
    return {chosen.rect.width(), chosen.rect.height()};
}

std::optional<MonitorInfo> MonitorFromPoint(int x, int y) {
    std::optional<MonitorInfo> nearest;
    long best = LONG_MAX;
    for (const auto& monitor : Monitors()) {
        if (monitor.rect.contains(x, y)) return monitor;
        const long dx = x < monitor.rect.left ? monitor.rect.left - x : x >= monitor.rect.right ? x - monitor.rect.right + 1 : 0;
        const long dy = y < monitor.rect.top ? monitor.rect.top - y : y >= monitor.rect.bottom ? y - monitor.rect.bottom + 1 : 0;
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
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask)) {
        return std::nullopt;
    }
    return ScreenPoint{rootX, rootY};
}

bool PlaceWindowExactly(int x, int y, int width, int height) {
    Display* display = UiDisplay();
    if (display == nullptr) return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return false;
    bool placed = false;
    for (unsigned i = 0; i < count && !placed; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        if (attributes.x != x || attributes.y != y) continue;
        if (attributes.width != width && attributes.width != width - 1) continue;
        if (attributes.height != height && attributes.height != height - 1) continue;
        XMoveResizeWindow(display, children[i], x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
        placed = true;
    }
    if (children) XFree(children);
    XFlush(display);
    return placed;
}

bool HideCursor() {
    Display* display = UiDisplay();
    if (display == nullptr) return false;
    XFixesHideCursor(display, DefaultRootWindow(display));
    XFlush(display);
    return true;
}

}  // namespace quillora::runtime
