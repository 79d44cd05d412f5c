/*
 * Answers a test's questions about the root window through its own Xlib connection, opened on the
 * default display when the probe is constructed.
 */
#include "tests/desktop/x11/root_window_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11/root_window.h"

namespace quillora::testing {

RootWindowProbe::RootWindowProbe() : display_(XOpenDisplay(nullptr)) {}

RootWindowProbe::~RootWindowProbe() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

std::uint32_t RootWindowProbe::pixel(int x, int y) const {
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    // Success masks the pixel to 24 bits, so this value can never be a real colour and marks a
    // failed read.
    if (image == nullptr) return 0xFFFFFFFF;
    // Bits above the red, green and blue bytes are dropped, so the result compares as 0x00RRGGBB.
    const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return value;
}

unsigned long RootWindowProbe::pixmapProperty(const std::string& name) const {
    return platform::x11::rootPixmapProperty(display_, name.c_str());
}

bool RootWindowProbe::pixmapExists(unsigned long pixmap) const {
    return platform::x11::drawableSize(display_, pixmap).has_value();
}

}  // namespace quillora::testing
