#include "desktop/x11/x_connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <utility>

namespace quillora::desktop {
namespace {

// Xlib calls this first when the connection breaks, and by default prints
// "XIO: fatal IO error" and exits; the display's exit handler (below) then
// decides. Quiet: the service logs the loss itself.
int quietIoError(Display*) { return 0; }

}  // namespace

ErrorCode XConnection::open(const std::string& name, std::unique_ptr<XConnection>& out) {
    if (name.empty()) return ErrorCode::kBadArguments;
    Display* display = XOpenDisplay(name.c_str());
    if (display == nullptr) return ErrorCode::kFailure;
    XSetIOErrorHandler(quietIoError);
    out.reset(new XConnection(display, name));
    XSetIOErrorExitHandler(display, &XConnection::displayLost, out.get());
    return ErrorCode::kSuccess;
}

XConnection::XConnection(Display* display, std::string name)
    : display_(display), name_(std::move(name)), descriptor_(ConnectionNumber(display)) {
    int errorBase = 0;
    if (XRRQueryExtension(display_, &randrEventBase_, &errorBase)) {
        XRRSelectInput(display_, DefaultRootWindow(display_), RRScreenChangeNotifyMask);
    } else {
        randrEventBase_ = -1;
    }
    XFlush(display_);
}

// A connection that broke is not closed: Xlib would only try to talk to the
// server again. The process ends soon after.
XConnection::~XConnection() {
    if (!gone_) XCloseDisplay(display_);
}

// Called instead of exit() once the connection broke; the call that met the
// break returns, and every later call returns at once.
void XConnection::displayLost(Display*, void* self) {
    static_cast<XConnection*>(self)->gone_ = true;
}

void XConnection::setEventHandler(int type, std::function<void(const XEvent&)> handler) {
    if (handler) {
        handlers_[type] = std::move(handler);
    } else {
        handlers_.erase(type);
    }
}

void XConnection::dispatch(const XEvent& event) {
    auto found = handlers_.find(event.type);
    if (found == handlers_.end()) return;
    // A copy: the handler may replace or remove itself while it runs.
    std::function<void(const XEvent&)> handler = found->second;
    handler(event);
}

XConnection::Events XConnection::takeEvents() {
    if (gone_) return Events::Gone;
    bool screenChanged = false;
    // XPending reads what the socket holds; a closed socket ends in displayLost.
    while (!gone_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (randrEventBase_ >= 0 && event.type == randrEventBase_ + RRScreenChangeNotify) {
            XRRUpdateConfiguration(&event);
            screenChanged = true;
        }
        dispatch(event);
    }
    if (!gone_) XFlush(display_);
    if (gone_) return Events::Gone;
    return screenChanged ? Events::ScreenChanged : Events::Nothing;
}

}  // namespace quillora::desktop
