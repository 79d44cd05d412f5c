#include "runtime/screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "runtime/threads.h"

namespace quillora::runtime {

namespace {

// Chromium's windows come and go while we look at them: a request about a
// window that is gone fails, and that must not end the process (Xlib's
// default handler exits).
int ignoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

Display* UiDisplay() {
    DCHECK_CURRENTLY_ON(TID_UI);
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
            monitor.rect = {infos[i].x, infos[i].y, infos[i].x + infos[i].width,
                            infos[i].y + infos[i].height};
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
        monitors.push_back({{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)},
                            true,
                            "screen"});
    }
    return monitors;
}

MonitorInfo PrimaryMonitor() {
    const auto monitors = Monitors();
    if (monitors.empty()) return {};
    auto primary = std::find_if(monitors.begin(), monitors.end(),
                                [](const MonitorInfo& m) { return m.primary; });
    return primary != monitors.end() ? *primary : monitors.front();
}

ScreenPoint PrimaryScreenSize() {
    const MonitorInfo primary = PrimaryMonitor();
    return {primary.rect.width(), primary.rect.height()};
}

std::optional<MonitorInfo> MonitorFromPoint(int x, int y) {
    std::optional<MonitorInfo> nearest;
    long best = LONG_MAX;
    for (const auto& monitor : Monitors()) {
        if (monitor.rect.contains(x, y)) return monitor;
        const long dx = x < monitor.rect.left     ? monitor.rect.left - x
                        : x >= monitor.rect.right ? x - monitor.rect.right + 1
                                                  : 0;
        const long dy = y < monitor.rect.top       ? monitor.rect.top - y
                        : y >= monitor.rect.bottom ? y - monitor.rect.bottom + 1
                                                   : 0;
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
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                       &mask)) {
        return std::nullopt;
    }
    return ScreenPoint{rootX, rootY};
}

namespace {

// The parking place of windows that must not be seen.
constexpr int kOffScreen = -20000;

// What EWMH client messages carry as their
// source: a pager or other tool acting for the user.
constexpr long kSourceTool = 2;

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// The first item of a window property of 32-bit items (a window or a
// number); nullopt without it.
std::optional<unsigned long> property32(Display* display, Window window, Atom name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(display, window, name, 0, 1, False, type, &actual, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr && format == 32 && count == 1) {
        value = *reinterpret_cast<unsigned long*>(data);
    }
    if (data != nullptr) XFree(data);
    return value;
}

bool supports(Display* display, const char* hint) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool found = false;
    const Atom wanted = atom(display, hint);
    if (XGetWindowProperty(display, DefaultRootWindow(display), atom(display, "_NET_SUPPORTED"), 0,
                           4096, False, XA_ATOM, &actual, &format, &count, &remaining,
                           &data) == Success &&
        data != nullptr && format == 32) {
        const auto* atoms = reinterpret_cast<unsigned long*>(data);
        found = std::find(atoms, atoms + count, wanted) != atoms + count;
    }
    if (data != nullptr) XFree(data);
    return found;
}

// The top-level windows of clients: the root's children without a window
// manager, the windows inside its frames with one. Those a window manager
// manages carry WM_STATE; a parked or unmapped window of Chromium's may
// carry none, so every child of the root counts too.
std::vector<Window> clientWindows(Display* display) {
    std::vector<Window> clients;
    const Atom wmState = atom(display, "WM_STATE");
    auto children = [display](Window parent) {
        std::vector<Window> list;
        Window root = 0, up = 0;
        Window* found = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, parent, &root, &up, &found, &count) && found != nullptr) {
            list.assign(found, found + count);
            XFree(found);
        }
        return list;
    };
    for (Window top : children(DefaultRootWindow(display))) {
        clients.push_back(top);
        for (Window inner : children(top)) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, inner, wmState, 0, 0, False, AnyPropertyType, &type,
                                   &format, &count, &remaining, &data) == Success &&
                type != None) {
                clients.push_back(inner);
            }
            if (data != nullptr) XFree(data);
        }
    }
    return clients;
}

// The shown client window at `rect` (or a pixel smaller), or None.
Window clientWindowAt(Display* display, const ScreenRect& rect) {
    for (Window window : clientWindows(display)) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) ||
            attributes.map_state != IsViewable || attributes.override_redirect) {
            continue;
        }
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        if (x != rect.left || y != rect.top) continue;
        if (attributes.width != rect.width() && attributes.width != rect.width() - 1) continue;
        if (attributes.height != rect.height() && attributes.height != rect.height() - 1) continue;
        return window;
    }
    return None;
}

void sendToWindowManager(Display* display, Window window, const char* message,
                         std::initializer_list<long> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, message);
    event.xclient.format = 32;
    int i = 0;
    for (long item : data) event.xclient.data.l[i++] = item;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void removeDecoration(Display* display, Window window) {
    // The Motif hints every window manager reads: flags (2: decorations
    // given), functions, decorations (0: none), input mode, status.
    const long hints[5] = {2, 0, 0, 0, 0};
    const Atom name = atom(display, "_MOTIF_WM_HINTS");
    XChangeProperty(display, window, name, name, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
}

void askForFullScreen(Display* display, Window window, const ScreenRect& rect) {
    if (supports(display, "_NET_WM_FULLSCREEN_MONITORS")) {
        const auto monitors = Monitors();
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            if (!monitors[i].rect.contains(rect.left, rect.top)) continue;
            const long index = static_cast<long>(i);
            sendToWindowManager(display, window, "_NET_WM_FULLSCREEN_MONITORS",
                                {index, index, index, index, kSourceTool});
            break;
        }
    }
    // _NET_WM_STATE_ADD of one state.
    sendToWindowManager(
        display, window, "_NET_WM_STATE",
        {1, static_cast<long>(atom(display, "_NET_WM_STATE_FULLSCREEN")), 0, kSourceTool});
}

}  // namespace

bool WindowManagerRuns() {
    Display* display = UiDisplay();
    if (display == nullptr) return false;
    const Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
    const auto window = property32(display, DefaultRootWindow(display), check, XA_WINDOW);
    // The window manager's own window names itself, so a stale property left
    // by one that ended does not count.
    return window && property32(display, *window, check, XA_WINDOW) == window;
}

bool ApplyWindowLook(const ScreenRect& rect, const WindowLook& look) {
    Display* display = UiDisplay();
    if (display == nullptr) return false;
    const Window window = clientWindowAt(display, rect);
    if (window == None) return false;
    if (!WindowManagerRuns()) {
        // Nothing frames it, so exact bounds make it cover its monitor.
        XMoveResizeWindow(display, window, rect.left, rect.top, static_cast<unsigned>(rect.width()),
                          static_cast<unsigned>(rect.height()));
    } else {
        if (look.borderless) removeDecoration(display, window);
        if (look.fullScreen) askForFullScreen(display, window, rect);
    }
    XFlush(display);
    return true;
}

unsigned long FindHelperWindow(const HelperWindow& which) {
    Display* display = UiDisplay();
    if (display == nullptr) return None;
    for (Window window : clientWindows(display)) {
        XClassHint hint{};
        if (!XGetClassHint(display, window, &hint)) continue;
        const bool ofClass =
            hint.res_name != nullptr &&
            std::string(hint.res_name).find(which.instanceName) != std::string::npos;
        if (hint.res_name != nullptr) XFree(hint.res_name);
        if (hint.res_class != nullptr) XFree(hint.res_class);
        if (!ofClass) continue;
        char* name = nullptr;
        const bool named = XFetchName(display, window, &name) && name != nullptr;
        const bool titled = named && which.title == name;
        if (name != nullptr) XFree(name);
        XWindowAttributes attributes;
        if (titled || (XGetWindowAttributes(display, window, &attributes) &&
                       attributes.width == which.width && attributes.height == which.height)) {
            return window;
        }
    }
    return None;
}

void WithdrawWindow(unsigned long window) {
    Display* display = UiDisplay();
    if (display == nullptr || window == None) return;
    XWithdrawWindow(display, window, DefaultScreen(display));
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, window, CWOverrideRedirect, &attributes);
    XMoveWindow(display, window, kOffScreen, kOffScreen);
    XFlush(display);
}

bool HideCursor() {
    Display* display = UiDisplay();
    if (display == nullptr) return false;
    XFixesHideCursor(display, DefaultRootWindow(display));
    XFlush(display);
    return true;
}

}  // namespace quillora::runtime
