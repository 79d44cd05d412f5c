/*
 * Answers each query over a fresh Xlib connection to the default display, held in a unique_ptr
 * whose deleter is XCloseDisplay, so every return path closes it. The pointer position is read
 * against the default root window. The screen size is the default screen's width and height in
 * pixels.
 */
#include "platform/cursor.h"

#include <X11/Xlib.h>

#include <memory>

namespace quillora::platform {
namespace {

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

DisplayPtr openDisplay() { return DisplayPtr(XOpenDisplay(nullptr), XCloseDisplay); }

}  // namespace

std::optional<ScreenPosition> cursorPosition() {
    DisplayPtr display = openDisplay();
    if (!display) return std::nullopt;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display.get(), DefaultRootWindow(display.get()), &root, &child, &rootX,
                       &rootY, &x, &y, &mask)) {
        return std::nullopt;  // the pointer is on another screen
    }
    return ScreenPosition{rootX, rootY};
}

std::optional<ScreenPosition> screenSize() {
    DisplayPtr display = openDisplay();
    if (!display) return std::nullopt;
    const int screen = DefaultScreen(display.get());
    return ScreenPosition{DisplayWidth(display.get(), screen),
                          DisplayHeight(display.get(), screen)};
}

}  // namespace quillora::platform
