/*
 * Opens the user's bus with a time limit on every call, and wraps the few sd-bus steps the back
 * ends share: asking the bus daemon whether a name has an owner, draining queued messages, and
 * turning an error into log text.
 */
#include "desktop/back_ends/session_bus.h"

#include <cstdint>
#include <cstring>

namespace quillora::desktop {
namespace {

// Long enough for the bus to start a desktop's settings daemon on the first
// call, short enough that a hung desktop does not stall the service.
constexpr std::uint64_t kCallTimeoutUs = 10'000'000;

}  // namespace

SessionBus openSessionBus(std::string& whyNot) {
    sd_bus* bus = nullptr;
    // sd_bus_open_user returns a negative errno on failure, so its negation is what strerror
    // needs.
    const int opened = sd_bus_open_user(&bus);
    if (opened < 0) {
        whyNot = std::string("no session bus (") + std::strerror(-opened) + ")";
        return nullptr;
    }
    sd_bus_set_method_call_timeout(bus, kCallTimeoutUs);
    return SessionBus(bus);
}

bool nameHasOwner(sd_bus* bus, const char* name) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int owned = 0;
    const int called =
        sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", name);
    // A failed call or an unreadable reply counts as no owner.
    if (called < 0 || sd_bus_message_read(reply, "b", &owned) < 0) owned = 0;
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return owned != 0;
}

void dropUnsolicited(sd_bus* bus) {
    // The loop ends once sd_bus_process returns 0 (queue empty) or a negative error.
    while (sd_bus_process(bus, nullptr) > 0) {
    }
}

std::string describeBusError(const sd_bus_error& error, int result) {
    if (sd_bus_error_is_set(&error)) {
        return std::string(error.name) + (error.message != nullptr ? ": " : "") +
               (error.message != nullptr ? error.message : "");
    }
    return std::strerror(result < 0 ? -result : result);
}

}  // namespace quillora::desktop
