// The screensaver, the session's lock and the displays' power, as the
// Windows shell plays them: the rules of Screensaver over the X server's
// idle time (desktop/x11/idle_monitor.h), the player's process, the
// freedesktop screensaver interface on the session bus (inhibitors), the
// login manager on the system bus, and DPMS.
//
// While a screensaver is set, the X server's own blanking is off, so two
// savers never fight; it is put back when the screensaver is turned off or
// the service ends, and for the idle period in which the player cannot run,
// when the server blanks the screen at once. The player runs as a
// PlayerProcess: a process group that is killed when it does not end when
// asked. A missing session or system bus, or a server without
// the SYNC extension, is logged once and leaves the rest working.
//
// Made, called and destroyed on the service's thread; the connection it is
// made with must outlive it. Work that a callback asks for while
// the rules run is posted and done at the next wake, never nested.
#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "desktop/bus/bus_connection.h"
#include "desktop/bus/login_session.h"
#include "desktop/bus/screensaver_interface.h"
#include "desktop/screensaver/display_power.h"
#include "desktop/screensaver/player_process.h"
#include "desktop/screensaver/screensaver.h"
#include "desktop/screensaver/screensaver_settings.h"
#include "desktop/screensaver/session_locker.h"
#include "desktop/service/duty.h"
#include "desktop/x11/dpms.h"
#include "desktop/x11/idle_monitor.h"
#include "desktop/x11/server_screen_saver.h"
#include "desktop/x11/x_connection.h"
#include "platform/thread_checker.h"
#include "platform/waitable_event.h"

namespace quillora::desktop {

class ScreensaverDuty : public Duty, private Screensaver::Host {
  public:
    explicit ScreensaverDuty(XConnection& connection);
    ~ScreensaverDuty() override;

    // Duty methods:
    std::vector<std::string_view> watchedKeys() const override;
    void hiveChanged() override;
    void addWaits(Waits& waits) override;
    void wake() override;

  private:
    // Screensaver::Host methods:
    void watchIdle(std::chrono::milliseconds timeout) override;
    void watchActivity() override;
    void watchNothing() override;
    bool startPlayer(const std::string& program) override;
    void stopPlayer() override;
    void lockSession() override;
    void activeChanged(bool active) override;
    void serverBlanks(bool blanks) override;
    Screensaver::Clock::time_point now() const override;

    void openBuses();
    void post(std::function<void()> task);
    // The session counts as locked: by the login manager, our locker, or
    // the desktop's own screensaver.
    bool sessionLocked() const;
    void updateLocked();
    void updateDisplayPower();
    void takePlayerEnd();
    void takePowerChange();

    Screensaver screensaver_{*this};
    ScreensaverSettings settings_;
    std::unique_ptr<IdleMonitor> idle_;
    ServerScreenSaver serverSaver_;
    std::unique_ptr<PlayerProcess> player_;
    bool serverBlanks_ = false;  // given back until input: the player could not run

    BusConnection sessionBus_;
    BusConnection systemBus_;
    std::unique_ptr<ScreensaverInterface> interface_;
    std::unique_ptr<LoginSession> login_;
    SessionLocker locker_;
    bool desktopSaverActive_ = false;

    std::unique_ptr<Dpms> dpms_;
    std::unique_ptr<DisplayPower> displayPower_;
    platform::WaitableEvent powerChanged_{platform::WaitableEvent::ResetMode::Manual};
    bool powerWatched_ = false;
    bool onMains_ = true;

    std::deque<std::function<void()>> posted_;
    platform::ThreadChecker thread_;
};

}  // namespace quillora::desktop
