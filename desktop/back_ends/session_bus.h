// The user's session bus as the desktop back ends that speak D-Bus use it:
// a connection of their own, calls that give up after a few seconds (a
// desktop that hangs must not hold the service), and the bus's own answer
// to "is anyone there".
//
// A connection belongs to the back end that opened it and is used on the
// service's main thread only.
#pragma once

#include <systemd/sd-bus.h>

#include <memory>
#include <string>

namespace quillora::desktop {

struct SessionBusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using SessionBus = std::unique_ptr<sd_bus, SessionBusDeleter>;

// The session bus (DBUS_SESSION_BUS_ADDRESS, else the runtime folder's
// bus), or null with the reason in `whyNot`.
SessionBus openSessionBus(std::string& whyNot);

// Whether a process owns `name` on `bus` now (not whether one could be
// started for it).
bool nameHasOwner(sd_bus* bus, const char* name);

// Handles what the bus sent on its own (the name it gave us, signals), so
// it does not pile up on a connection that only makes calls.
void dropUnsolicited(sd_bus* bus);

// The D-Bus error's text, or the errno's, for a log line.
std::string describeBusError(const sd_bus_error& error, int result);

}  // namespace quillora::desktop
