// The desktop service's loop: the part the Windows shell plays for the
// wallpaper. It watches the keys of the user hive that say what the desktop
// shows (desktop/desktop_settings.h), turns the slideshow, and hands what
// should show to the desktop's back end whenever that changes, the monitors
// change, or the slideshow turns; once at start too.
//
// It sleeps until the hive, the X server or the slideshow's next turn needs
// it: one wait on the keys' change notifications, the X connection and the
// turn's time. Only a key that cannot be watched (the hive unreadable when
// it was armed) is tried again every few seconds until it can.
//
// Made and run on one thread, the program's main thread; run() returns when
// the display is gone. It borrows the back end and the connection, which
// must outlive it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/back_ends/desktop_back_end.h"
#include "desktop/desktop_settings.h"
#include "desktop/slideshow.h"
#include "desktop/x11/x_connection.h"
#include "platform/registry.h"
#include "platform/thread_checker.h"
#include "platform/waitable_event.h"

namespace quillora::desktop {

class DesktopService {
  public:
    DesktopService(DesktopBackEnd& backEnd, XConnection& connection);
    ~DesktopService();
    DesktopService(const DesktopService&) = delete;
    DesktopService& operator=(const DesktopService&) = delete;

    // Applies the current values, then follows their changes until the
    // display goes away.
    void run();

  private:
    using Clock = std::chrono::steady_clock;

    // One watched key with its change notification.
    struct Watch {
        std::string path;
        platform::RegistryKey key;
        std::unique_ptr<platform::WaitableEvent> changed;
        bool armed = false;
        bool reported = false;  // its failure to arm was logged
    };

    // Arms the notifications that are not armed; true when all are.
    bool armWatches();
    // Reads the hive again and shows what changed, unless it cannot be read.
    void reread();
    void update(const DesktopSettings& now);
    void turnSlideshow();
    // Hands `wallpaper` to the back end unless it already shows (`force`:
    // lay it out again all the same).
    void show(const Wallpaper& wallpaper, bool force);
    std::optional<std::chrono::milliseconds> waitTimeout() const;

    DesktopBackEnd& backEnd_;
    XConnection& connection_;
    std::vector<Watch> watches_;
    DesktopSettings settings_;
    Slideshow slideshow_;
    std::optional<Clock::time_point> nextTurn_;  // while a slideshow shows
    Clock::time_point lastTurn_;
    std::optional<Wallpaper> shown_;  // what the back end was given last
    bool hiveReported_ = false;       // an unreadable hive was logged
    platform::ThreadChecker thread_;
};

}  // namespace quillora::desktop
