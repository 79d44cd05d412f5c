/*
 * Builds sentences for the user about why the X display cannot be used, from DISPLAY,
 * WAYLAND_DISPLAY and XDG_SESSION_TYPE. xDisplayProblem joins the two halves: a missing DISPLAY is
 * reported first, and otherwise one XOpenDisplay attempt decides whether the display can be
 * reached.
 */
#include "platform/x_display.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace quillora::platform {
namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one read the same, as "".
    return value != nullptr ? value : "";
}

}  // namespace

bool waylandSession() {
    // Either sign is enough. An empty WAYLAND_DISPLAY is not a sign.
    return !variable("WAYLAND_DISPLAY").empty() || variable("XDG_SESSION_TYPE") == "wayland";
}

std::optional<std::string> xDisplayMissing() {
    // Only DISPLAY decides whether a display is missing; the Wayland check just chooses the
    // wording.
    if (!variable("DISPLAY").empty()) return std::nullopt;
    if (waylandSession()) {
        return "this Wayland session offers no X display (DISPLAY is not set): the program "
               "runs through Xwayland, so turn on the compositor's Xwayland support";
    }
    return "there is no X display (DISPLAY is not set): run it in a desktop session, or "
           "under a virtual display such as Xvfb";
}

std::string xDisplayUnreachable(const std::string& display) {
    if (waylandSession()) {
        return "the X display \"" + display +
               "\" cannot be reached: on this Wayland session the program runs through Xwayland, "
               "which does not answer";
    }
    return "the X display \"" + display +
           "\" cannot be reached: is the X server running, and may "
           "this user connect to it?";
}

std::optional<std::string> xDisplayProblem() {
    if (std::optional<std::string> missing = xDisplayMissing()) return missing;
    const std::string display = variable("DISPLAY");
    // The connection only tests the display and is closed at once.
    if (Display* connection = XOpenDisplay(display.c_str())) {
        XCloseDisplay(connection);
        return std::nullopt;
    }
    // The Wayland wording is chosen again inside xDisplayUnreachable.
    return xDisplayUnreachable(display);
}

}  // namespace quillora::platform
