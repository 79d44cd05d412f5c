/*
 * Lists and activates top-level X windows, each call over its own connection that DisplayPtr
 * closes. topLevelWindows takes the root's children from x11::rootChildren and walks them in
 * reverse for top-first order. For each it reads attributes, takes the process from
 * x11::windowProcess and judges visibility by showsOnScreen. bringWindowForward checks that the
 * window exists before mapping, raising, focusing and sending _NET_ACTIVE_WINDOW to the root. Each
 * call holds an XErrorTrap across its requests.
 */
#include "platform/desktop_windows.h"

#include <X11/Xlib.h>

#include <memory>

#include "platform/x11/window_lookup.h"
#include "platform/x11/x_error_trap.h"

namespace quillora::platform {
namespace {

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

DisplayPtr openDisplay() { return DisplayPtr(XOpenDisplay(nullptr), XCloseDisplay); }

// Visible means viewable with its rectangle overlapping the default screen. A 100-pixel-wide
// window at x = -100 ends at 0 and counts as hidden, while one at x = -99 shows one column.
bool showsOnScreen(Display* display, const XWindowAttributes& attributes) {
    const int screen = DefaultScreen(display);
    return attributes.map_state == IsViewable && attributes.x + attributes.width > 0 &&
           attributes.y + attributes.height > 0 && attributes.x < DisplayWidth(display, screen) &&
           attributes.y < DisplayHeight(display, screen);
}

}  // namespace

std::vector<TopLevelWindow> topLevelWindows() {
    std::vector<TopLevelWindow> windows;
    DisplayPtr display = openDisplay();
    if (!display) return windows;
    // A window that vanished between listing and asking is left out.
    x11::XErrorTrap trap(display.get());
    const std::vector<unsigned long> children = x11::rootChildren(display.get());
    // The server lists the bottom of the stack first.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        XWindowAttributes attributes{};
        // A failed attribute query (the window is gone) skips the window instead of reporting it
        // with made-up values.
        if (!XGetWindowAttributes(display.get(), *child, &attributes)) continue;
        windows.push_back({*child, x11::windowProcess(display.get(), *child).value_or(0),
                           showsOnScreen(display.get(), attributes)});
    }
    return windows;
}

bool bringWindowForward(std::uint64_t id) {
    DisplayPtr display = openDisplay();
    if (!display) return false;
    x11::XErrorTrap trap(display.get());
    const Window window = static_cast<Window>(id);
    XWindowAttributes attributes{};
    const bool exists = XGetWindowAttributes(display.get(), window, &attributes) != 0;
    if (exists) {
        XMapRaised(display.get(), window);
        XSetInputFocus(display.get(), window, RevertToParent, CurrentTime);
        XEvent activate{};
        activate.xclient.type = ClientMessage;
        activate.xclient.window = window;
        activate.xclient.message_type = XInternAtom(display.get(), "_NET_ACTIVE_WINDOW", False);
        activate.xclient.format = 32;
        activate.xclient.data.l[0] = 2;  // source: a pager, which window managers obey
        // Sent to the root with the substructure masks, where a window manager receives activation
        // requests; with no window manager running, nobody acts on it.
        XSendEvent(display.get(), DefaultRootWindow(display.get()), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &activate);
    }
    return exists;
}

}  // namespace quillora::platform
