/*
 * Reads one window property of 32-bit items under its own XErrorTrap. property32 is
 * property32Items limited to one item, and it answers only when exactly one came back. A different
 * type, another format or a trapped error all give nothing.
 */
#include "platform/x11/window_property.h"

#include <X11/Xlib.h>

#include "platform/x11/x_error_trap.h"

namespace quillora::platform::x11 {

std::vector<unsigned long> property32Items(Display* display, unsigned long window, const char* name,
                                           unsigned long type, long most) {
    XErrorTrap trap(display);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    // `most` is the length in 32-bit units. Passing `type` as the requested type makes a
    // mismatched property return no items, and the checks that follow reject it.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, most, False, type,
                           &actual, &format, &count, &remaining, &data) == Success &&
        data != nullptr && actual == type && format == 32) {
        // Xlib hands format 32 data back as longs.
        const auto* first = reinterpret_cast<unsigned long*>(data);
        // count is the number of items returned, at most `most`. Any further items, reported in
        // `remaining`, are not read.
        items.assign(first, first + count);
    }
    if (data != nullptr) XFree(data);
    // ok() syncs with the server first. A trapped error, such as a window that is gone, then
    // discards even the items already copied.
    if (!trap.ok()) return {};
    return items;
}

std::optional<unsigned long> property32(Display* display, unsigned long window, const char* name,
                                        unsigned long type) {
    const auto items = property32Items(display, window, name, type, 1);
    // With most = 1, the list holds 0 or 1 items, so this check is only false when the property is
    // absent or empty.
    if (items.size() != 1) return std::nullopt;
    return items.front();
}

}  // namespace quillora::platform::x11
