// Locks the session the way this machine can: through the login manager's
// session lock (GNOME, KDE, XFCE's light-locker and xss-lock obey it), else
// by running the locker command that QUILLORA_LOCKER names, without a shell.
// With neither, the log and a desktop notification say that the session
// could not be locked: it is never pretended.
//
// Made, called and destroyed on the service's thread. A locker command still running when it is
// destroyed is left running: the session stays locked.
#pragma once

#include <systemd/sd-bus.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/bus/login_session.h"
#include "desktop/service/duty.h"
#include "platform/child_process.h"

namespace quillora::desktop {

class SessionLocker {
  public:
    explicit SessionLocker(std::optional<std::vector<std::string>> lockerCommand);
    ~SessionLocker();
    SessionLocker(const SessionLocker&) = delete;
    SessionLocker& operator=(const SessionLocker&) = delete;

    // Through `login` when there is one; `sessionBus` (may be null) carries
    // the notification that nothing could lock.
    void lock(LoginSession* login, sd_bus* sessionBus);
    // While the locker command it started runs, the session is locked.
    bool lockerRunning() const { return locker_ != nullptr; }

    void addWaits(Waits& waits);
    // True when the locker command ended since the last call (the user
    // unlocked).
    bool takeLockerEnd();

  private:
    std::optional<std::vector<std::string>> lockerCommand_;
    std::unique_ptr<platform::ChildProcess> locker_;
};

}  // namespace quillora::desktop
