// The Notify call of the session bus's notification service
// (org.freedesktop.Notifications), built the same way for every program of
// ours: the program's icon and its desktop entry go with each notification,
// so the server shows them beside the title whoever sent it.
//
// No state; any thread, with a bus the calling thread owns. The desktop
// service's notices and the assistant's balloons both send through it, which
// is why it is a library of its own that needs nothing but sd-bus.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>

namespace quillora::platform::notify {

inline constexpr const char* kNotificationsService = "org.freedesktop.Notifications";
inline constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";

struct NotifyArguments {
    std::string appName;
    std::uint32_t replaces = 0;  // the id of the notification it takes the place of, or 0
    std::string summary;
    std::string body;
    bool clickable = false;       // offers the "default" action, which a click on the body invokes
    std::int32_t timeoutMs = -1;  // -1: the server's own time on screen
};

// A new Notify method call on `bus` with every argument appended, in `call`
// (the caller unrefs it). A negative errno when it could not be made; `call`
// is then null.
[[nodiscard]] int newNotifyCall(sd_bus* bus, const NotifyArguments& arguments,
                                sd_bus_message** call);

}  // namespace quillora::platform::notify
