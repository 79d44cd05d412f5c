/*
 * Answers small questions about the root window: a drawable's size, the root's own size, and the
 * pixmap id that a root property names, each empty or default when the server has none.
 */
#include "desktop/x11/root_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "desktop/x11/x_error_trap.h"

namespace quillora::desktop {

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
    // The trap turns an id that names no drawable, such as a freed pixmap, into nullopt instead of
    // an X error.
    if (answered == 0 || !trap.ok()) return std::nullopt;
    return RootSize{static_cast<int>(width), static_cast<int>(height)};
}

RootSize rootSize(Display* display) {
    return drawableSize(display, DefaultRootWindow(display)).value_or(RootSize{});
}

unsigned long rootPixmapProperty(Display* display, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    unsigned long pixmap = 0;
    // Only one 32-bit item of type PIXMAP is asked for and accepted; anything else leaves the
    // result at 0.
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False),
                           0, 1, False, XA_PIXMAP, &type, &format, &items, &remaining,
                           &data) == Success &&
        type == XA_PIXMAP && format == 32 && items == 1) {
        // Xlib hands format 32 data back as longs.
        pixmap = *reinterpret_cast<unsigned long*>(data);
    }
    // data is freed whenever Xlib handed some back, even when the checks above rejected it.
    if (data != nullptr) XFree(data);
    return pixmap;
}

}  // namespace quillora::desktop
