/*
 * Reads back what an X display shows, for tests to compare against expected colours.
 * screenColourAround grabs a square of the root window and averages it channel by channel, scaling
 * each channel through the visual's masks to 0..255, so colours from any depth compare alike.
 * closeTo then compares two such means, and rootPixmapPublished checks the wallpaper property.
 * Each reader opens and closes its own connection.
 */
#include "tests/e2e/screen_colours.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdio>
#include <cstdlib>

#include "platform/x11/x_error_trap.h"

namespace quillora::testing {
namespace {

// The channel's value scaled to 0..255 from wherever its mask puts it.
int channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    // Example with a 16-bit red mask 0xf800: shift 11, most 31, so pixel 0xf800 gives 31 * 255 /
    // 31 = 255. A missing channel (mask 0) reads as 0.
    const int shift = std::countr_zero(mask);
    const unsigned long most = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / most);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    // Holds '#', six hex digits and the terminator; the & 0xff keeps each channel to two digits,
    // so the -1 that callers use for an unreadable side prints as ff.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red & 0xff, colour.green & 0xff,
                  colour.blue & 0xff);
    return out << text;
}

bool closeTo(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

std::optional<Rgb> screenColourAround(const std::string& display, int x, int y, int side) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return std::nullopt;
    std::optional<Rgb> mean;
    {
        // A failed read is no colour, not the end of the test.
        platform::x11::XErrorTrap trap(connection);
        // A square reaching past the root window's edge makes XGetImage fail; the trap absorbs
        // that error and the result stays nullopt.
        XImage* image =
            XGetImage(connection, DefaultRootWindow(connection), x - side / 2, y - side / 2,
                      static_cast<unsigned>(side), static_cast<unsigned>(side), AllPlanes, ZPixmap);
        if (image != nullptr) {
            long red = 0, green = 0, blue = 0;
            for (int row = 0; row < side; ++row) {
                for (int column = 0; column < side; ++column) {
                    const unsigned long pixel = XGetPixel(image, column, row);
                    red += channel(pixel, image->red_mask);
                    green += channel(pixel, image->green_mask);
                    blue += channel(pixel, image->blue_mask);
                }
            }
            const long count = static_cast<long>(side) * side;
            mean = Rgb{static_cast<int>(red / count), static_cast<int>(green / count),
                       static_cast<int>(blue / count)};
            XDestroyImage(image);
        }
    }
    XCloseDisplay(connection);
    return mean;
}

bool rootPixmapPublished(const std::string& display) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Xlib hands back 32-bit property items as unsigned long, hence the cast; a zero pixmap id
    // counts as nothing published.
    const bool published =
        XGetWindowProperty(connection, DefaultRootWindow(connection),
                           XInternAtom(connection, "_XROOTPMAP_ID", False), 0, 1, False, XA_PIXMAP,
                           &type, &format, &count, &remaining, &data) == Success &&
        type == XA_PIXMAP && count == 1 && data != nullptr &&
        *reinterpret_cast<const unsigned long*>(data) != 0;
    if (data != nullptr) XFree(data);
    XCloseDisplay(connection);
    return published;
}

}  // namespace quillora::testing
