// The desktop service's connection to its X display: opens it, keeps its
// descriptor for the service's wait, takes the events the server sends
// (XRandR screen changes) and turns a connection that breaks into "the
// display is gone" instead of Xlib's message and exit.
//
// Owned by the service's program and used on the service's thread only; the
// back ends borrow display() on that thread. Xlib's I/O error handler is one
// per process: the first XConnection sets it for all.
//
// Other classes of the service's thread (the idle monitor) take the events of
// one type through setEventHandler; they borrow the connection and remove
// their handler before it goes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/error_code.h"

using Display = struct _XDisplay;
using XEvent = union _XEvent;

namespace quillora::desktop {

class XConnection {
  public:
    enum class Events {
        Nothing,        // nothing that changes what the desktop shows
        ScreenChanged,  // the monitors changed: the wallpaper is laid out again
        Gone,           // the display went away; nothing more comes
    };

    // Opens `name` (a DISPLAY value). kBadArguments for an empty name,
    // kFailure when the display cannot be opened.
    [[nodiscard]] static ErrorCode open(const std::string& name, std::unique_ptr<XConnection>& out);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* display() const { return display_; }
    // Readable when the server has sent something (or hung up).
    int descriptor() const { return descriptor_; }
    const std::string& name() const { return name_; }

    // Takes every event queued, without blocking, and sends what was asked
    // for (XFlush): call it before each wait on descriptor().
    Events takeEvents();
    bool gone() const { return gone_; }

    // Calls `handler` with every event of `type` that takeEvents takes, from
    // within takeEvents; one handler per type, a later call replaces it; an
    // empty function removes it. A handler may set or remove handlers, its
    // own included.
    void setEventHandler(int type, std::function<void(const XEvent&)> handler);

  private:
    XConnection(Display* display, std::string name);
    static void displayLost(Display* display, void* self);
    void dispatch(const XEvent& event);

    Display* display_;
    std::string name_;
    int descriptor_;
    int randrEventBase_ = -1;  // -1 without XRandR
    bool gone_ = false;
    std::map<int, std::function<void(const XEvent&)>> handlers_;
};

}  // namespace quillora::desktop
