#include "tests/desktop/x11/root_window_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "desktop/x11/x_error_trap.h"

namespace quillora::testing {

RootWindowProbe::RootWindowProbe() : display_(XOpenDisplay(nullptr)) {}

RootWindowProbe::~RootWindowProbe() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

std::uint32_t RootWindowProbe::pixel(int x, int y) const {
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0xFFFFFFFF;
    const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return value;
}

unsigned long RootWindowProbe::pixmapProperty(const std::string& name) const {
    const Atom property = XInternAtom(display_, name.c_str(), False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    unsigned long pixmap = 0;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), property, 0, 1, False,
                           AnyPropertyType, &type, &format, &items, &remaining, &data) == Success &&
        type == XA_PIXMAP && format == 32 && items == 1) {
        pixmap = *reinterpret_cast<unsigned long*>(data);
    }
    if (data != nullptr) XFree(data);
    return pixmap;
}

bool RootWindowProbe::pixmapExists(unsigned long pixmap) const {
    desktop::XErrorTrap trap(display_);
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    const Status answered =
        XGetGeometry(display_, pixmap, &root, &x, &y, &width, &height, &border, &depth);
    return trap.ok() && answered != 0;
}

}  // namespace quillora::testing
