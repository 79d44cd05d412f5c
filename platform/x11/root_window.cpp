/*
 * Answers questions about the default root window by asking the server at each call. Geometry
 * comes from XGetGeometry under an XErrorTrap. The pixmap, the window-manager check and the
 * supported hints are read through the 32-bit property readers. rootSize and rootPixmapProperty
 * turn a missing answer into zero.
 */
#include "platform/x11/root_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "platform/x11/window_property.h"
#include "platform/x11/x_error_trap.h"

namespace quillora::platform::x11 {

std::optional<RootSize> drawableSize(Display* display, unsigned long drawable) {
    XErrorTrap trap(display);
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    const Status answered =
        XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth);
    // A zero Status and a trapped error (for example, a pixmap freed by its owner) both mean no
    // size, because the outputs cannot be relied on then.
    if (answered == 0 || !trap.ok()) return std::nullopt;
    // The server's unsigned sizes are stored as ints.
    return RootSize{static_cast<int>(width), static_cast<int>(height)};
}

RootSize rootSize(Display* display) {
    // value_or turns a failed read into RootSize{}, which is 0 by 0.
    return drawableSize(display, DefaultRootWindow(display)).value_or(RootSize{});
}

unsigned long rootPixmapProperty(Display* display, const char* name) {
    return property32(display, DefaultRootWindow(display), name, XA_PIXMAP).value_or(0);
}

bool windowManagerRuns(Display* display) {
    const char* const check = "_NET_SUPPORTING_WM_CHECK";
    const auto window = property32(display, DefaultRootWindow(display), check, XA_WINDOW);
    // This compares two optionals. If the second read fails because the check window is gone, it
    // is empty and cannot equal the present first value.
    return window && property32(display, *window, check, XA_WINDOW) == window;
}

bool supports(Display* display, const char* hint) {
    // EWMH window managers list some hundred hints; 4096 is far above any.
    const auto hints =
        property32Items(display, DefaultRootWindow(display), "_NET_SUPPORTED", XA_ATOM, 4096);
    // XInternAtom with False creates the atom if it is new. A newly made atom cannot be in the
    // list, so the answer is then false.
    return std::find(hints.begin(), hints.end(), XInternAtom(display, hint, False)) != hints.end();
}

}  // namespace quillora::platform::x11
