/*
 * Turns the X server's own screen saver off by setting its timeout to 0, and puts back the
 * settings the first disable read; the destructor and blankNow both go through restore, and no
 * call talks to the server once the connection is gone.
 */
#include "desktop/x11/server_screen_saver.h"

#include <X11/Xlib.h>

namespace quillora::desktop {

ServerScreenSaver::ServerScreenSaver(XConnection& connection) : connection_(connection) {}

ServerScreenSaver::~ServerScreenSaver() { restore(); }

void ServerScreenSaver::disable() {
    if (connection_.gone()) return;
    Display* display = connection_.display();
    // Only the first call reads, so a second disable never saves the 0 timeout it set itself.
    if (!disabled_) {
        XGetScreenSaver(display, &found_.timeout, &found_.interval, &found_.preferBlanking,
                        &found_.allowExposures);
        disabled_ = true;
    }
    XSetScreenSaver(display, 0, found_.interval, found_.preferBlanking, found_.allowExposures);
    // A round trip: the setting holds before this returns, for whoever reads
    // it next, and before a connection closed right after.
    XSync(display, False);
}

void ServerScreenSaver::restore() {
    if (!disabled_) return;
    // Cleared before the gone check, so a lost connection still ends the disabled state.
    disabled_ = false;
    if (connection_.gone()) return;
    Display* display = connection_.display();
    XSetScreenSaver(display, found_.timeout, found_.interval, found_.preferBlanking,
                    found_.allowExposures);
    XSync(display, False);
}

void ServerScreenSaver::blankNow() {
    restore();
    if (connection_.gone()) return;
    Display* display = connection_.display();
    XForceScreenSaver(display, ScreenSaverActive);
    XSync(display, False);
}

}  // namespace quillora::desktop
