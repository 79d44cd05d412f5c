// Desktop notifications over the session bus (org.freedesktop.Notifications)
// for the notification-area stand-in, and the clicks on them.
//
// A process-wide singleton made on first use. Callers on any thread queue a
// balloon and return; the module's BusThread owns the bus connection, sends
// the notifications in order and posts clicks to the icons' windows. It
// falls back to standard error when the bus or the service is missing.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/notify/bus_thread.h"
#include "platform/thread_checker.h"
#include "platform/window_messages.h"

namespace quillora::platform::notify {

struct Balloon {
    WindowHandle window = 0;
    std::uint32_t iconId = 0;
    std::uint32_t callbackMessage = 0;
    std::string appName;
    std::string title;
    std::string text;
    std::int32_t timeoutMs = -1;
};

class DesktopNotifications {
  public:
    static DesktopNotifications& instance();

    void show(Balloon balloon);

    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  private:
    struct Target {
        WindowHandle window;
        std::uint32_t iconId;
        std::uint32_t callbackMessage;
    };

    DesktopNotifications();
    void deliver(const Balloon& balloon);
    std::uint32_t notify(sd_bus* bus, const Balloon& balloon);
    static int onActionInvoked(sd_bus_message* message, void* self, sd_bus_error*);

    // Used by the module's thread only (what runs on thread_):
    platform::ThreadChecker moduleThread_;
    bool canNotify_ = false;                   // a bus that passes on the clicks
    std::map<std::uint32_t, Target> targets_;  // notification id -> icon
    std::map<std::pair<WindowHandle, std::uint32_t>, std::uint32_t> lastId_;  // icon -> id
    BusThread thread_;                                                        // last: stops first
};

}  // namespace quillora::platform::notify
