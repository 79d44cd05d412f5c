#include "runtime/window_look.h"

#include <X11/Xlib.h>

#include <initializer_list>

#include "platform/x11/root_window.h"
#include "platform/x11/window_lookup.h"
#include "platform/x11/x_error_trap.h"

namespace quillora::runtime {
namespace {

// What EWMH client messages carry as their
// source: a pager or other tool acting for the user.
constexpr long kSourceTool = 2;

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// True when `window`'s content is exactly at `rect` on the screen (or, with
// `pixelLess`, a pixel smaller, as Chromium makes a window as large as a
// monitor).
bool windowAt(Display* display, Window window, const ScreenRect& rect, bool pixelLess) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    const auto fits = [pixelLess](int size, int wanted) {
        return size == wanted || (pixelLess && size == wanted - 1);
    };
    return x == rect.left && y == rect.top && fits(attributes.width, rect.width()) &&
           fits(attributes.height, rect.height());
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
    if (platform::x11::supports(display, "_NET_WM_FULLSCREEN_MONITORS")) {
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
    return display != nullptr && platform::x11::windowManagerRuns(display);
}

bool ApplyWindowLook(unsigned long window, const ScreenRect& rect, const WindowLook& look,
                     bool ask) {
    Display* display = UiDisplay();
    if (display == nullptr || window == None) return false;
    // Its end waits for the server, so a request about a window that went
    // meanwhile fails here and not in a later read of the connection.
    platform::x11::XErrorTrap trap(display);
    if (windowAt(display, window, rect, false)) return true;
    if (!platform::x11::windowManagerRuns(display)) {
        // Nothing frames it, so exact bounds make it cover its monitor; set
        // once Chromium put it there, or Chromium's own move would undo them.
        if (windowAt(display, window, rect, true)) {
            XMoveResizeWindow(display, window, rect.left, rect.top,
                              static_cast<unsigned>(rect.width()),
                              static_cast<unsigned>(rect.height()));
        }
        return false;
    }
    if (ask) {
        if (look.borderless) removeDecoration(display, window);
        if (look.fullScreen) askForFullScreen(display, window, rect);
    }
    // A window that is not full screen is the window manager's to place.
    return ask && !look.fullScreen;
}

}  // namespace quillora::runtime
