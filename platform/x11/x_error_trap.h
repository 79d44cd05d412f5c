// Catches the X errors of one connection while it lives, in place of Xlib's
// default handler, which ends the process. Errors of other connections go
// on to the handler that was there before the first trap. Traps nest; the
// newest one that holds the error's connection gets it.
//
// Xlib's error handler is one per process: a trap is made, asked and
// destroyed on the thread that uses X (the desktop service's main thread),
// newest first.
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
    XErrorTrap* const outer_;
    bool failed_ = false;
    std::string failure_;
};

}  // namespace quillora::platform::x11
