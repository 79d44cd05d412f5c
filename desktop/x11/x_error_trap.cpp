#include "desktop/x11/x_error_trap.h"

#include <X11/Xlib.h>

#include <string>

namespace quillora::desktop {
namespace {

// The newest trap; each one keeps the one it covers.
XErrorTrap* innermost = nullptr;

}  // namespace

XErrorTrap::XErrorTrap(Display* display)
    : display_(display), outer_(innermost), previousHandler_(XSetErrorHandler(&handle)) {
    innermost = this;
}

XErrorTrap::~XErrorTrap() {
    // Errors still on their way belong to this trap's requests.
    XSync(display_, False);
    innermost = outer_;
    XSetErrorHandler(previousHandler_);
}

bool XErrorTrap::ok() {
    XSync(display_, False);
    const bool fine = !failed_;
    failed_ = false;
    return fine;
}

int XErrorTrap::handle(Display* display, XErrorEvent* error) {
    XErrorTrap* trap = innermost;
    while (trap != nullptr && trap->display_ != display) trap = trap->outer_;
    if (trap == nullptr) {
        // Not ours: whatever was there before the first trap decides.
        XErrorTrap* outermost = innermost;
        while (outermost != nullptr && outermost->outer_ != nullptr) outermost = outermost->outer_;
        Handler previous = outermost != nullptr ? outermost->previousHandler_ : nullptr;
        return previous != nullptr ? previous(display, error) : 0;
    }
    if (!trap->failed_) {
        char text[160] = {};
        XGetErrorText(display, error->error_code, text, sizeof text);
        trap->failure_ = std::string(text) + " in request " + std::to_string(error->request_code);
    }
    trap->failed_ = true;
    return 0;
}

}  // namespace quillora::desktop
