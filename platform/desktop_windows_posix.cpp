#include "platform/desktop_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace quillora::platform {
namespace {

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

DisplayPtr openDisplay() { return DisplayPtr(XOpenDisplay(nullptr), XCloseDisplay); }

// A window that vanished between listing and asking must not end the
// program with Xlib's default handler.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

int windowProcess(Display* display, Window window) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None) return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    int pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &remaining, &data) == Success &&
        data != nullptr && format == 32 && count == 1) {
        pid = static_cast<int>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    return pid;
}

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
    auto previous = XSetErrorHandler(ignoreErrors);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children,
                   &count)) {
        // XQueryTree lists the bottom of the stack first.
        for (unsigned i = count; i-- > 0;) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(display.get(), children[i], &attributes)) continue;
            windows.push_back({children[i], windowProcess(display.get(), children[i]),
                               showsOnScreen(display.get(), attributes)});
        }
        if (children != nullptr) XFree(children);
    }
    XSync(display.get(), False);
    XSetErrorHandler(previous);
    return windows;
}

bool bringWindowForward(std::uint64_t id) {
    DisplayPtr display = openDisplay();
    if (!display) return false;
    auto previous = XSetErrorHandler(ignoreErrors);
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
        XSendEvent(display.get(), DefaultRootWindow(display.get()), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &activate);
    }
    XSync(display.get(), False);
    XSetErrorHandler(previous);
    return exists;
}

}  // namespace quillora::platform
