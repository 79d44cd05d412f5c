// This process's session as the login manager (org.freedesktop.login1 on
// the system bus) keeps it: what locks the screen on the desktops that
// listen to it (GNOME, KDE, XFCE's locker, any xss-lock), and whether the
// session is locked now.
//
// Made, used and destroyed on the service's main thread, which also
// processes the system connection (processBus); lockedChanged runs there,
// from within that processing. The connection must outlive the object.
#pragma once

#include <systemd/sd-bus.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/error_code.h"
#include "desktop/bus/bus_connection.h"
#include "platform/thread_checker.h"

namespace quillora::desktop {

class LoginSession {
  public:
    struct Callbacks {
        std::function<void(bool locked)> lockedChanged;
    };

    // The session named by XDG_SESSION_ID, else the one this process runs
    // in; null with the reason in `whyNot` when there is no login manager
    // or no session of ours. Waits for the login manager's answers (a few
    // seconds at most).
    static std::unique_ptr<LoginSession> create(sd_bus* system, Callbacks callbacks,
                                                std::string& whyNot);
    LoginSession(const LoginSession&) = delete;
    LoginSession& operator=(const LoginSession&) = delete;

    // Asks the login manager to lock the session; the answer comes later
    // and a refusal is logged. kFailure when the request could not be sent.
    [[nodiscard]] ErrorCode lock();
    // The session's LockedHint, or what its last Lock/Unlock signal said.
    bool locked() const;
    const std::string& path() const { return path_; }

  private:
    LoginSession(sd_bus* system, Callbacks callbacks, std::string path);
    bool watch(std::string& whyNot);
    void setLocked(bool locked);
    static int onLockSignal(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onPropertiesChanged(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onLockedHint(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onLockAnswered(sd_bus_message* message, void* self, sd_bus_error* error);

    platform::ThreadChecker thread_;
    sd_bus* const bus_;
    const Callbacks callbacks_;
    const std::string path_;
    std::vector<BusSlot> slots_;
    BusSlot hintQuery_;
    BusSlot lockCall_;
    bool locked_ = false;
};

}  // namespace quillora::desktop
