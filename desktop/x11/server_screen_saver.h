// The X server's own screen blanking, switched off while the service runs
// the screensaver itself, so that two savers never fight over the screen,
// and put back as it was when the service stops.
//
// Made, used and destroyed on the service's thread; it borrows the
// connection, which must outlive it.
#pragma once

#include "desktop/x11/x_connection.h"

namespace quillora::desktop {

class ServerScreenSaver {
  public:
    explicit ServerScreenSaver(XConnection& connection);
    // Restores.
    ~ServerScreenSaver();
    ServerScreenSaver(const ServerScreenSaver&) = delete;
    ServerScreenSaver& operator=(const ServerScreenSaver&) = delete;

    // Remembers the server's settings the first time and sets its timeout
    // to 0 (never blank). Again while disabled: sets the timeout to 0 again
    // and keeps what the first call found.
    void disable();
    // Puts back what disable() found; nothing when not disabled, or when
    // the connection is gone.
    void restore();
    // Puts back what disable() found and has the server blank the screen
    // now, until the next input: for when our screensaver cannot run.
    void blankNow();

  private:
    struct Settings {
        int timeout = 0;
        int interval = 0;
        int preferBlanking = 0;
        int allowExposures = 0;
    };

    XConnection& connection_;
    bool disabled_ = false;
    Settings found_;
};

}  // namespace quillora::desktop
