/*
 * Wraps the server's DPMS settings. create() checks that the extension exists and that the
 * displays can use it. setOffTimeout() records the server's own values once and then sets all
 * three timeouts. restore(), which the destructor also runs, puts those values back and forgets
 * them.
 */
#include "desktop/x11/dpms.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <utility>

#include "platform/x11/x_error_trap.h"

namespace quillora::desktop {

std::unique_ptr<Dpms> Dpms::create(XConnection& connection, std::string& whyNot) {
    int eventBase = 0;
    int errorBase = 0;
    if (connection.gone() || !DPMSQueryExtension(connection.display(), &eventBase, &errorBase)) {
        whyNot = "the X server has no DPMS extension";
        return nullptr;
    }
    if (!DPMSCapable(connection.display())) {
        whyNot = "the X server's displays cannot turn off through DPMS";
        return nullptr;
    }
    return std::unique_ptr<Dpms>(new Dpms(connection));
}

ErrorCode Dpms::setOffTimeout(std::chrono::seconds off) {
    // The seconds travel as a CARD16, hence the range of 0 to 65535.
    if (off.count() < 0 || off.count() > 65535) return ErrorCode::kBadArguments;
    if (connection_.gone()) return ErrorCode::kFailure;
    Display* display = connection_.display();
    auto seconds = static_cast<CARD16>(off.count());
    platform::x11::XErrorTrap trap(display);
    // The server's values are recorded only at the first change since the last restore, so later
    // calls never overwrite them with ours.
    if (!found_) {
        Found found;
        CARD16 level = 0;
        BOOL enabled = False;
        DPMSGetTimeouts(display, &found.standby, &found.suspend, &found.off);
        DPMSInfo(display, &level, &enabled);
        found.enabled = enabled != False;
        found_ = found;
    }
    DPMSSetTimeouts(display, seconds, seconds, seconds);
    // Zero means never: DPMS is switched off as a whole rather than left on with zero timeouts.
    if (seconds == 0) {
        DPMSDisable(display);
    } else {
        DPMSEnable(display);
    }
    return trap.ok() ? ErrorCode::kSuccess : ErrorCode::kFailure;
}

Dpms::~Dpms() { restore(); }

void Dpms::restore() {
    // Taking the values out makes a second restore, such as the destructor's after an explicit
    // one, do nothing.
    const std::optional<Found> found = std::exchange(found_, std::nullopt);
    if (!found || connection_.gone()) return;
    Display* display = connection_.display();
    platform::x11::XErrorTrap trap(display);
    DPMSSetTimeouts(display, found->standby, found->suspend, found->off);
    if (found->enabled) {
        DPMSEnable(display);
    } else {
        DPMSDisable(display);
    }
    // ok() waits for the server: the values hold before the connection
    // closes; a refusal leaves nothing else to try.
    (void)trap.ok();
}

}  // namespace quillora::desktop
