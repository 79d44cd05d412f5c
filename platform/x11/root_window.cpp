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
    if (answered == 0 || !trap.ok()) return std::nullopt;
    return RootSize{static_cast<int>(width), static_cast<int>(height)};
}

RootSize rootSize(Display* display) {
    return drawableSize(display, DefaultRootWindow(display)).value_or(RootSize{});
}

unsigned long rootPixmapProperty(Display* display, const char* name) {
    return property32(display, DefaultRootWindow(display), name, XA_PIXMAP).value_or(0);
}

bool windowManagerRuns(Display* display) {
    const char* const check = "_NET_SUPPORTING_WM_CHECK";
    const auto window = property32(display, DefaultRootWindow(display), check, XA_WINDOW);
    return window && property32(display, *window, check, XA_WINDOW) == window;
}

bool supports(Display* display, const char* hint) {
    XErrorTrap trap(display);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    bool found = false;
    const Atom wanted = XInternAtom(display, hint, False);
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_SUPPORTED", False), 0, 4096, False, XA_ATOM,
                           &actual, &format, &count, &remaining, &data) == Success &&
        data != nullptr && format == 32) {
        const auto* atoms = reinterpret_cast<unsigned long*>(data);
        found = std::find(atoms, atoms + count, wanted) != atoms + count;
    }
    if (data != nullptr) XFree(data);
    return found && trap.ok();
}

}  // namespace quillora::platform::x11
