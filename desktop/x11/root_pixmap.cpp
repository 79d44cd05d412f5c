#include "desktop/x11/root_pixmap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <memory>

#include "common/app_log.h"
#include "desktop/x11/root_window.h"
#include "desktop/x11/x_error_trap.h"

namespace quillora::desktop {
namespace {

constexpr int kDepth = 24;

// The default visual takes the canvas's words as they are.
bool takesCanvasWords(Display* display) {
    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    return DefaultDepth(display, screen) == kDepth && visual->c_class == TrueColor &&
           visual->red_mask == 0xFF0000 && visual->green_mask == 0x00FF00 &&
           visual->blue_mask == 0x0000FF;
}

void publish(Display* display, Window root, Atom property, Pixmap pixmap) {
    const unsigned long value = pixmap;
    XChangeProperty(display, root, property, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

// Sends the canvas in strips that each fit in one request.
void upload(Display* display, Pixmap pixmap, const Image& canvas) {
    const int screen = DefaultScreen(display);
    const int bytesPerLine = canvas.width * 4;
    // XPutImage only reads the data; Xlib's interface is not const.
    char* data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(canvas.pixels.data()));
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), kDepth, ZPixmap, 0, data,
                                 static_cast<unsigned int>(canvas.width),
                                 static_cast<unsigned int>(canvas.height), 32, bytesPerLine);
    if (image == nullptr) return;
    // The words are in this machine's order; Xlib swaps if the server's differs.
    image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    long requestWords = XExtendedMaxRequestSize(display);
    if (requestWords == 0) requestWords = XMaxRequestSize(display);
    // Room for the request's own header besides the rows.
    const long rowsPerRequest = std::max(1L, (requestWords * 4 - 64) / bytesPerLine);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    for (int y = 0; y < canvas.height;) {
        const int rows = static_cast<int>(std::min<long>(rowsPerRequest, canvas.height - y));
        XPutImage(display, pixmap, gc, image, 0, y, 0, y, static_cast<unsigned int>(canvas.width),
                  static_cast<unsigned int>(rows));
        y += rows;
    }
    XFreeGC(display, gc);
    image->data = nullptr;  // the canvas's, not Xlib's to free
    XDestroyImage(image);
}

// The work on our own connection `display`; on kSuccess its resources are
// to outlive it.
ErrorCode showOn(Display* display, const Image& canvas) {
    XErrorTrap trap(display);
    const Window root = DefaultRootWindow(display);
    const Atom rootPixmapId = XInternAtom(display, "_XROOTPMAP_ID", False);
    const Atom esetrootPixmapId = XInternAtom(display, "ESETROOT_PMAP_ID", False);
    const Pixmap previous = rootPixmapProperty(display, "_XROOTPMAP_ID");
    // Published in both, it was retained by the setter that made it, which
    // we end to free it; unless it is gone (its setter ended without keeping
    // it): its id's client slot may be another client's now, even ours.
    const bool freePrevious = previous != 0 &&
                              previous == rootPixmapProperty(display, "ESETROOT_PMAP_ID") &&
                              drawableSize(display, previous).has_value();

    const Pixmap pixmap = XCreatePixmap(display, root, static_cast<unsigned int>(canvas.width),
                                        static_cast<unsigned int>(canvas.height), kDepth);
    upload(display, pixmap, canvas);
    if (!trap.ok()) {
        appLog(LogLevel::Warning, "The root window's picture was not made: {}", trap.failure());
        return ErrorCode::kFailure;
    }
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
    publish(display, root, rootPixmapId, pixmap);
    publish(display, root, esetrootPixmapId, pixmap);
    if (!trap.ok()) {
        appLog(LogLevel::Warning, "The root window refused its picture: {}", trap.failure());
        return ErrorCode::kFailure;
    }
    if (freePrevious) {
        XKillClient(display, previous);
        // Already gone (freed by someone else): nothing left to free.
        (void)trap.ok();
    }
    return ErrorCode::kSuccess;
}

}  // namespace

ErrorCode setRootPixmap(Display* display, const Image& canvas) {
    if (!takesCanvasWords(display)) return ErrorCode::kNotSupported;
    const RootSize size = rootSize(display);
    if (canvas.empty() || canvas.width != size.width || canvas.height != size.height) {
        return ErrorCode::kBadArguments;
    }
    Display* own = XOpenDisplay(DisplayString(display));
    if (own == nullptr) return ErrorCode::kFailure;
    const ErrorCode result = showOn(own, canvas);
    // Everything made on `own` dies with it, unless it is to stay.
    if (result == ErrorCode::kSuccess) XSetCloseDownMode(own, RetainPermanent);
    XCloseDisplay(own);
    return result;
}

}  // namespace quillora::desktop
