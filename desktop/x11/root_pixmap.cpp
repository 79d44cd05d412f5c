#include "desktop/x11/root_pixmap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <sys/types.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <optional>

#include "common/app_log.h"
#include "platform/processes.h"
#include "platform/x11/root_window.h"
#include "platform/x11/x_error_trap.h"

namespace quillora::desktop {
namespace {

constexpr int kDepth = 24;

// Names the pixmap this program published last. On the server, so it names
// nothing of another server, and outlives the process that set it.
constexpr const char* kOwnPixmapProperty = "_QUILLORA_ROOTPMAP_ID";

// The process of the client that made `resource`, as the server knows it
// (X-Resource extension); nullopt when it does not (no extension, a client
// from another machine).
std::optional<pid_t> clientProcess(Display* display, XID resource) {
    int eventBase = 0;
    int errorBase = 0;
    if (!XResQueryExtension(display, &eventBase, &errorBase)) return std::nullopt;
    XResClientIdSpec spec{resource, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display, 1, &spec, &count, &values) != Success) return std::nullopt;
    std::optional<pid_t> process;
    for (long i = 0; i < count && !process; ++i) {
        if (const pid_t pid = XResGetClientPid(&values[i]); pid > 0) process = pid;
    }
    XResClientIdsDestroy(count, values);
    return process;
}

// Whether the client that made `pixmap` has closed its connection, the
// server keeping its resources (RetainPermanent): ending that client
// (XKillClient) then frees them and disconnects no one. A connection does
// not outlive its process, so a client whose process ended is gone; one of
// this process is gone when it is the one we published (we close each
// right after). Any doubt keeps it: a pixmap left over costs memory, a
// desktop component disconnected costs the user's desktop.
bool setterGone(Display* display, Pixmap pixmap) {
    const std::optional<pid_t> process = clientProcess(display, pixmap);
    if (!process) return false;
    if (*process == platform::currentProcessId())
        return pixmap == platform::x11::rootPixmapProperty(display, kOwnPixmapProperty);
    return platform::processEnded(*process);
}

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
    platform::x11::XErrorTrap trap(display);
    const Window root = DefaultRootWindow(display);
    const Atom rootPixmapId = XInternAtom(display, "_XROOTPMAP_ID", False);
    const Atom esetrootPixmapId = XInternAtom(display, "ESETROOT_PMAP_ID", False);
    const Atom ownPixmapId = XInternAtom(display, kOwnPixmapProperty, False);
    const Pixmap previous = platform::x11::rootPixmapProperty(display, "_XROOTPMAP_ID");
    // Published in both, it was retained by the setter that made it, which
    // we end to free it, once that setter is gone; unless the pixmap is gone
    // too (its setter ended without keeping it): its id's client slot may be
    // another client's now, even ours.
    const bool freePrevious =
        previous != 0 &&
        previous == platform::x11::rootPixmapProperty(display, "ESETROOT_PMAP_ID") &&
        platform::x11::drawableSize(display, previous).has_value() && setterGone(display, previous);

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
    publish(display, root, ownPixmapId, pixmap);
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
    const platform::x11::RootSize size = platform::x11::rootSize(display);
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
