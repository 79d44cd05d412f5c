/*
 * Opens session and system bus connections with their own call timeouts, and wraps a few sd-bus
 * tasks the service repeats. These are asking the bus daemon whether a name has an owner, draining
 * what arrived unasked, turning a connection's wishes into one poll's descriptor, write flag and
 * deadline, and processing everything queued without blocking. The returned BusConnection owns its
 * connection and flushes and closes it when destroyed; the other functions only borrow the raw
 * pointer.
 */
#include "desktop/bus/bus_connection.h"

#include <poll.h>
#include <time.h>

#include <cstdint>
#include <cstring>

namespace quillora::desktop {
namespace {

// Long enough for the bus to start a desktop's settings daemon on the first
// call, short enough that a hung desktop does not stall the service.
constexpr std::uint64_t kCallTimeoutUs = 10'000'000;
// The login manager answers at once or not at all.
constexpr std::uint64_t kSystemCallTimeoutUs = 3'000'000;

// Shared by both openers: `opener` is sd_bus_open_user or sd_bus_open_system. A negative errno
// from it becomes the text in `whyNot`; for example, -ENOENT on the session bus gives "no session
// bus (" plus strerror(ENOENT) plus ")".
BusConnection open(int (*opener)(sd_bus**), const char* which, std::uint64_t timeoutUs,
                   std::string& whyNot) {
    sd_bus* bus = nullptr;
    const int opened = opener(&bus);
    if (opened < 0) {
        whyNot = std::string("no ") + which + " bus (" + std::strerror(-opened) + ")";
        return nullptr;
    }
    // Every blocking call made later on this connection gives up after `timeoutUs`.
    sd_bus_set_method_call_timeout(bus, timeoutUs);
    return BusConnection(bus);
}

}  // namespace

BusConnection openSessionBus(std::string& whyNot) {
    return open(&sd_bus_open_user, "session", kCallTimeoutUs, whyNot);
}

BusConnection openSystemBus(std::string& whyNot) {
    return open(&sd_bus_open_system, "system", kSystemCallTimeoutUs, whyNot);
}

bool nameHasOwner(sd_bus* bus, const char* name) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int owned = 0;
    const int called =
        sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", name);
    // A failed call leaves `reply` null, and any failure, including a reply that cannot be read,
    // counts as no owner rather than as an error.
    if (called < 0 || sd_bus_message_read(reply, "b", &owned) < 0) owned = 0;
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return owned != 0;
}

void dropUnsolicited(sd_bus* bus) {
    // sd_bus_process is positive while it handled something, so the loop stops once nothing is
    // queued (0) or on an error (negative). Messages no handler wants are dropped along the way.
    while (sd_bus_process(bus, nullptr) > 0) {
    }
}

BusWait busWait(sd_bus* bus) {
    BusWait wait;
    wait.descriptor = sd_bus_get_fd(bus);
    const int events = sd_bus_get_events(bus);
    // A negative result is an error, so only a positive mask is tested for POLLOUT.
    wait.writable = events > 0 && (events & POLLOUT) != 0;
    std::uint64_t until = 0;
    // sd_bus_get_timeout gives an absolute CLOCK_MONOTONIC time in microseconds, with UINT64_MAX
    // meaning none; in that case the deadline stays empty.
    if (sd_bus_get_timeout(bus, &until) > 0 && until != UINT64_MAX) {
        // sd-bus counts on CLOCK_MONOTONIC, as steady_clock does on Linux;
        // the difference from now keeps us off that assumption.
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000u +
                                    static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
        // A deadline already passed gives zero left, so the wait returns at once. For example,
        // until 5'000'000 and now 5'200'000 give 0, not a wrapped huge value.
        const std::uint64_t leftUs = until > nowUs ? until - nowUs : 0;
        wait.deadline = std::chrono::steady_clock::now() +
                        std::chrono::microseconds(static_cast<std::int64_t>(leftUs));
    }
    return wait;
}

bool processBus(sd_bus* bus) {
    for (;;) {
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0) return false;
        // 0 means the queue is empty; the open check then decides the result, which is how a
        // dropped connection reaches the caller as false.
        if (processed == 0) return sd_bus_is_open(bus) > 0;
    }
}

std::string describeBusError(const sd_bus_error& error, int result) {
    if (sd_bus_error_is_set(&error)) {
        return std::string(error.name) + (error.message != nullptr ? ": " : "") +
               (error.message != nullptr ? error.message : "");
    }
    // Without a D-Bus error, `result` is read as an errno of either sign, so -13 and 13 both give
    // strerror(13).
    return std::strerror(result < 0 ? -result : result);
}

}  // namespace quillora::desktop
