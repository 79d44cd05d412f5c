#include "platform/x_display.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace quillora::platform {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

bool waylandSession() {
    return !variable("WAYLAND_DISPLAY").empty() || variable("XDG_SESSION_TYPE") == "wayland";
}

std::optional<std::string> xDisplayProblem() {
    const std::string display = variable("DISPLAY");
    const bool wayland = waylandSession();
    if (display.empty()) {
        if (wayland) {
            return "this Wayland session offers no X display (DISPLAY is not set): the program "
                   "runs through Xwayland, so turn on the compositor's Xwayland support";
        }
        return "there is no X display (DISPLAY is not set): run it in a desktop session, or "
               "under a virtual display such as Xvfb";
    }
    if (Display* connection = XOpenDisplay(display.c_str())) {
        XCloseDisplay(connection);
        return std::nullopt;
    }
    if (wayland) {
        return "the X display \"" + display +
               "\" cannot be reached: on this Wayland session the program runs through Xwayland, "
               "which does not answer";
    }
    return "the X display \"" + display +
           "\" cannot be reached: is the X server running, and may "
           "this user connect to it?";
}

}  // namespace quillora::platform
