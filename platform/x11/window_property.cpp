#include "platform/x11/window_property.h"

#include <X11/Xlib.h>

#include "platform/x11/x_error_trap.h"

namespace quillora::platform::x11 {

std::optional<unsigned long> property32(Display* display, unsigned long window, const char* name,
                                        unsigned long type) {
    XErrorTrap trap(display);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, type,
                           &actual, &format, &count, &remaining, &data) == Success &&
        data != nullptr && actual == type && format == 32 && count == 1) {
        // Xlib hands format 32 data back as longs.
        value = *reinterpret_cast<unsigned long*>(data);
    }
    if (data != nullptr) XFree(data);
    if (!trap.ok()) return std::nullopt;
    return value;
}

}  // namespace quillora::platform::x11
