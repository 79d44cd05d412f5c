#include "platform/notify/xembed_tray_icon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/notify/tray_claim.h"
#include "platform/notify/tray_icon_pixels.h"
#include "platform/thread_start.h"
#include "platform/x11/x_error_trap.h"

namespace quillora::platform::notify {
namespace {

constexpr long kRequestDock = 0;   // SYSTEM_TRAY_REQUEST_DOCK
constexpr long kXembedMapped = 1;  // the _XEMBED_INFO flag
// How long a tray that has just come waits before it takes the icon: a
// panel with both kinds of tray (Xfce's) announces its tray and takes the
// StatusNotifierWatcher name at about the same time, and its own menu
// serves better than our dialog.
constexpr auto kPanelHeadStart = std::chrono::seconds(2);
// What the icon's transparent parts blend into: a window of the core
// protocol has no alpha, and trays differ in colour.
constexpr unsigned long kBackground = 0xd8d8d8;

// The largest of the icon's pixel sizes that fits a tray slot of 22 pixels.
const IconPixels& trayPixels() {
    const IconPixels* best = &kTrayIconPixels[0];
    for (const IconPixels& pixels : kTrayIconPixels) {
        if (pixels.width <= 22 && pixels.width > best->width) best = &pixels;
    }
    return *best;
}

unsigned long blend(const std::uint8_t* argb) {
    const unsigned alpha = argb[0];
    unsigned long pixel = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const unsigned background = (kBackground >> (16 - 8 * channel)) & 0xff;
        const unsigned value = (argb[1 + channel] * alpha + background * (255 - alpha)) / 255;
        pixel = (pixel << 8) | value;
    }
    return pixel;
}

// Sends the dock request to the tray's owner.
void requestDock(Display* display, Window tray, Window icon) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = tray;
    event.xclient.message_type = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = kRequestDock;
    event.xclient.data.l[2] = static_cast<long>(icon);
    XSendEvent(display, tray, False, NoEventMask, &event);
}

}  // namespace

XembedTrayIcon& XembedTrayIcon::instance() {
    static XembedTrayIcon icon;
    return icon;
}

XembedTrayIcon::Added XembedTrayIcon::add(const TrayIcon& icon) {
    if (thread_.joinable() || std::getenv("DISPLAY") == nullptr) return Added::kNo;
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return Added::kNo;
    const int screen = XDefaultScreen(display_);
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    selection_ = XInternAtom(display_, selection.c_str(), False);
    // Watched before the tray is looked for, so that one starting in
    // between is not missed.
    XSelectInput(display_, XRootWindow(display_, screen), StructureNotifyMask);
    const bool docked = dock(icon);
    {
        platform::MutexLock lock(mutex_);
        icon_ = icon;
    }
    wake_ = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    thread_ = startThread([this, icon] { serve(icon); });
    return docked ? Added::kDocked : Added::kWaiting;
}

// Makes the icon's window and hands it to the tray; false when there is no
// tray, or the icon is a panel's already.
bool XembedTrayIcon::dock(const TrayIcon& icon) {
    const Window tray = XGetSelectionOwner(display_, selection_);
    if (tray == None || !TrayClaim::instance().claim(TrayClaim::Holder::kXembed)) return false;
    // The tray may end before our dock request reaches it.
    x11::XErrorTrap trap(display_);
    const int screen = XDefaultScreen(display_);
    const IconPixels& pixels = trayPixels();
    window_ = XCreateSimpleWindow(display_, XRootWindow(display_, screen), 0, 0,
                                  static_cast<unsigned>(pixels.width),
                                  static_cast<unsigned>(pixels.height), 0, 0, kBackground);
    XSelectInput(display_, window_,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
    XStoreName(display_, window_, icon.tip.c_str());
    // Trays built on a socket widget size the slot from these hints, and
    // give a window without them a single pixel.
    XSizeHints size{};
    size.flags = PMinSize | PBaseSize;
    size.min_width = size.base_width = pixels.width;
    size.min_height = size.base_height = pixels.height;
    XSetWMNormalHints(display_, window_, &size);
    const Atom info = XInternAtom(display_, "_XEMBED_INFO", False);
    const long versionAndFlags[2] = {0, kXembedMapped};
    XChangeProperty(display_, window_, info, info, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(versionAndFlags), 2);
    requestDock(display_, tray, window_);
    return true;
}

bool XembedTrayIcon::serves(WindowHandle window, std::uint32_t iconId) const {
    platform::MutexLock lock(mutex_);
    return icon_ && icon_->window == window && icon_->iconId == iconId;
}

void XembedTrayIcon::remove() {
    if (!thread_.joinable()) return;
    const std::uint64_t one = 1;
    (void)::write(wake_.get(), &one, sizeof one);
    thread_.join();
    if (window_ != 0) undock(true);
    XCloseDisplay(display_);
    display_ = nullptr;
    platform::MutexLock lock(mutex_);
    icon_.reset();
}

// A tray that ends gives the icon's window back to the root (when it kept
// it in its save set) or takes it down with its own.
bool XembedTrayIcon::trayWentAway(const XEvent& event) const {
    if (window_ == 0) return false;
    if (event.type == DestroyNotify) return event.xdestroywindow.window == window_;
    return event.type == ReparentNotify && event.xreparent.window == window_ &&
           event.xreparent.parent == XDefaultRootWindow(display_);
}

// Back to waiting: the next tray to announce itself docks the icon again.
void XembedTrayIcon::undock(bool destroyWindow) {
    {
        // A tray that ended may have taken the window down with it.
        x11::XErrorTrap trap(display_);
        if (destroyWindow) XDestroyWindow(display_, window_);
    }
    window_ = 0;
    TrayClaim::instance().release(TrayClaim::Holder::kXembed);
}

void XembedTrayIcon::serve(const TrayIcon& icon) {
    using Clock = std::chrono::steady_clock;
    const Atom manager = XInternAtom(display_, "MANAGER", False);
    std::optional<Clock::time_point> dockAt;
    for (;;) {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ClientMessage && event.xclient.message_type == manager &&
                static_cast<Atom>(event.xclient.data.l[1]) == selection_ && window_ == 0) {
                dockAt = Clock::now() + kPanelHeadStart;
            }
            if (trayWentAway(event)) undock(event.type != DestroyNotify);
            if (event.type == Expose && event.xexpose.count == 0) draw();
            if (event.type != ButtonRelease) continue;
            const unsigned button = event.xbutton.button;
            if (button == Button1 || button == Button3) {
                (void)postMessage(icon.window, icon.callbackMessage, icon.iconId,
                                  button == Button1 ? kWmLButtonUp : kWmRButtonUp);
            }
        }
        int timeout = -1;
        if (dockAt) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*dockAt - Clock::now());
            timeout = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
        }
        pollfd fds[2] = {{wake_.get(), POLLIN, 0}, {XConnectionNumber(display_), POLLIN, 0}};
        ::poll(fds, 2, timeout);
        if (fds[0].revents != 0) return;
        if ((fds[1].revents & (POLLHUP | POLLERR)) != 0) return;  // the display went away
        if (dockAt && Clock::now() >= *dockAt) {
            dockAt.reset();
            (void)dock(icon);
        }
    }
}

void XembedTrayIcon::draw() const {
    // The window may be gone with its tray by the time this reaches it.
    x11::XErrorTrap trap(display_);
    const IconPixels& pixels = trayPixels();
    const int screen = XDefaultScreen(display_);
    XImage* image = XCreateImage(display_, XDefaultVisual(display_, screen),
                                 static_cast<unsigned>(XDefaultDepth(display_, screen)), ZPixmap, 0,
                                 nullptr, static_cast<unsigned>(pixels.width),
                                 static_cast<unsigned>(pixels.height), 32, 0);
    if (image == nullptr) return;
    std::vector<char> data(static_cast<std::size_t>(image->bytes_per_line * pixels.height));
    image->data = data.data();
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            XPutPixel(image, x, y, blend(pixels.argb + (y * pixels.width + x) * 4));
        }
    }
    GC gc = XCreateGC(display_, window_, 0, nullptr);
    XPutImage(display_, window_, gc, image, 0, 0, 0, 0, static_cast<unsigned>(pixels.width),
              static_cast<unsigned>(pixels.height));
    XFreeGC(display_, gc);
    image->data = nullptr;  // ours, not Xlib's to free
    XDestroyImage(image);
}

}  // namespace quillora::platform::notify
