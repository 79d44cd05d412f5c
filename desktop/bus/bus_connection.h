// A connection to the session or the system bus as the desktop service uses
// it: a connection of its own, calls that give up after a few seconds (a
// desktop that hangs must not hold the service), the bus's own answer to
// "is anyone there", and what the service's one wait needs to serve it.
//
// A connection belongs to whoever opened it (a back end, the service) and
// is used on the service's main thread only; so are the functions here.
#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace quillora::desktop {

struct BusConnectionDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusConnection = std::unique_ptr<sd_bus, BusConnectionDeleter>;

// A match, an exported object or a pending call: gone with its slot.
struct BusSlotDeleter {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using BusSlot = std::unique_ptr<sd_bus_slot, BusSlotDeleter>;

// The session bus (DBUS_SESSION_BUS_ADDRESS, else the runtime folder's
// bus), or null with the reason in `whyNot`.
BusConnection openSessionBus(std::string& whyNot);

// The system bus (DBUS_SYSTEM_BUS_ADDRESS, else the well-known socket), or
// null with the reason in `whyNot`.
BusConnection openSystemBus(std::string& whyNot);

// Whether a process owns `name` on `bus` now (not whether one could be
// started for it).
bool nameHasOwner(sd_bus* bus, const char* name);

// Handles what the bus sent on its own (the name it gave us, signals), so
// it does not pile up on a connection that only makes calls.
void dropUnsolicited(sd_bus* bus);

// What the service's one wait needs for a connection: its descriptor,
// whether it wants to write (POLLOUT), and when sd-bus wants to be called
// even without input (a call's timeout).
struct BusWait {
    int descriptor = -1;
    bool writable = false;
    std::optional<std::chrono::steady_clock::time_point> deadline;
};
BusWait busWait(sd_bus* bus);

// Handles everything the connection holds (calls to us, signals, replies,
// timeouts) without blocking; false once the connection is closed.
bool processBus(sd_bus* bus);

// The D-Bus error's text, or the errno's, for a log line.
std::string describeBusError(const sd_bus_error& error, int result);

}  // namespace quillora::desktop
