// Catches the X errors of one connection while it lives, in place of Xlib's
// default handler, which ends the process. Every X user of ours goes
// through it instead of setting a handler of its own: errors of
// connections that no trap holds go on to the handler that was there
// before the first trap, and that handler is back once the last trap is
// gone. Traps nest; the newest one that holds the error's connection gets
// it.
//
// Xlib's error handler is one per process, but traps are per thread: a trap
// is made, asked and destroyed on the thread that uses its connection (the
// desktop service's main thread, the runtime's UI thread, the tray's
// thread), newest first on that thread; traps of different threads may come
// and go in any order.
#pragma once

#include <string>

typedef struct _XDisplay Display;

namespace quillora::platform::x11 {

class XErrorTrap {
  public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits until the server has handled every request sent so far; true
    // when none of them failed since the trap was made or last asked.
    [[nodiscard]] bool ok();
    // The first failure that ok() reported, for the log: "BadPixmap
    // (invalid Pixmap parameter) in request 54"; empty without one.
    const std::string& failure() const { return failure_; }

  private:
    friend struct XErrorTrapHandler;  // Xlib's handler, in the .cpp

    Display* const display_;
    XErrorTrap* const outer_;  // this thread's trap before this one
    bool failed_ = false;
    std::string failure_;
};

}  // namespace quillora::platform::x11
