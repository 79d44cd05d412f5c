#include "platform/x11/x_error_trap.h"

#include <X11/Xlib.h>

#include <atomic>
#include <string>

#include "platform/thread_annotations.h"

namespace quillora::platform::x11 {
namespace {

using Handler = int (*)(Display*, XErrorEvent*);

// The newest trap of this thread; each one keeps the one it covers. Xlib
// calls the handler on the thread that reads the error, which is the one
// that uses the connection.
thread_local XErrorTrap* innermost = nullptr;

// Xlib's one handler: ours while any thread holds a trap, whatever was
// there before while none does.
class ProcessHandler {
  public:
    void enter(Handler ours) {
        MutexLock lock(mutex_);
        if (traps_++ == 0) before_.store(XSetErrorHandler(ours));
    }
    void leave() {
        MutexLock lock(mutex_);
        if (--traps_ == 0) XSetErrorHandler(before_.load());
    }
    // Read by the handler without the lock: it is set before ours is in
    // place and stays until ours is gone.
    Handler before() const { return before_.load(); }

  private:
    Mutex mutex_;
    int traps_ GUARDED_BY(mutex_) = 0;
    std::atomic<Handler> before_{nullptr};
};

ProcessHandler& processHandler() {
    static ProcessHandler handler;
    return handler;
}

}  // namespace

struct XErrorTrapHandler {
    static int handle(Display* display, XErrorEvent* error) {
        XErrorTrap* trap = innermost;
        while (trap != nullptr && trap->display_ != display) trap = trap->outer_;
        if (trap == nullptr) {
            const Handler before = processHandler().before();
            return before != nullptr ? before(display, error) : 0;
        }
        if (!trap->failed_) {
            char text[160] = {};
            XGetErrorText(display, error->error_code, text, sizeof text);
            trap->failure_ =
                std::string(text) + " in request " + std::to_string(error->request_code);
        }
        trap->failed_ = true;
        return 0;
    }
};

XErrorTrap::XErrorTrap(Display* display) : display_(display), outer_(innermost) {
    processHandler().enter(&XErrorTrapHandler::handle);
    innermost = this;
}

XErrorTrap::~XErrorTrap() {
    // Errors still on their way belong to this trap's requests.
    XSync(display_, False);
    innermost = outer_;
    processHandler().leave();
}

bool XErrorTrap::ok() {
    XSync(display_, False);
    const bool fine = !failed_;
    failed_ = false;
    return fine;
}

}  // namespace quillora::platform::x11
