#include "platform/x11/x_error_trap.h"

#include <X11/Xlib.h>

#include <string>

namespace quillora::platform::x11 {
namespace {

using Handler = int (*)(Display*, XErrorEvent*);

// The newest trap; each one keeps the one it covers.
XErrorTrap* innermost = nullptr;
// What handled errors before the first trap, and will again after the last.
Handler before = nullptr;

}  // namespace

struct XErrorTrapHandler {
    static int handle(Display* display, XErrorEvent* error) {
        XErrorTrap* trap = innermost;
        while (trap != nullptr && trap->display_ != display) trap = trap->outer_;
        if (trap == nullptr) return before != nullptr ? before(display, error) : 0;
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
    const Handler previous = XSetErrorHandler(&XErrorTrapHandler::handle);
    if (outer_ == nullptr) before = previous;
    innermost = this;
}

XErrorTrap::~XErrorTrap() {
    // Errors still on their way belong to this trap's requests.
    XSync(display_, False);
    innermost = outer_;
    if (outer_ == nullptr) XSetErrorHandler(before);
}

bool XErrorTrap::ok() {
    XSync(display_, False);
    const bool fine = !failed_;
    failed_ = false;
    return fine;
}

}  // namespace quillora::platform::x11
