/*
 * Blocks the calling bus thread in poll on its eventfd and, when a bus is given, also on the bus
 * descriptor with the events and deadline sd-bus asks for.
 */
#include "platform/notify/bus_wait.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

namespace quillora::platform::notify {
namespace {

// Milliseconds until the bus's next call timeout, or -1 when none is due.
int busTimeoutMs(sd_bus* bus) {
    std::uint64_t until = 0;
    // A non-positive result or UINT64_MAX means no deadline, so poll waits without a timeout.
    if (sd_bus_get_timeout(bus, &until) <= 0 || until == UINT64_MAX) return -1;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
                                static_cast<std::uint64_t>(now.tv_nsec) / 1'000;
    if (until <= nowUs) return 0;
    return static_cast<int>((until - nowUs + 999) / 1'000);
}

}  // namespace

void waitForWakeOrBus(int wakeFd, sd_bus* bus) {
    pollfd fds[2] = {{wakeFd, POLLIN, 0}, {-1, 0, 0}};
    int timeoutMs = -1;
    if (bus != nullptr) {
        fds[1] = pollfd{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0};
        timeoutMs = busTimeoutMs(bus);
    }
    ::poll(fds, bus != nullptr ? 2 : 1, timeoutMs);
    std::uint64_t count = 0;
    // Only the eventfd is read here; bus readiness is left for sd_bus_process.
    if (fds[0].revents != 0) (void)::read(wakeFd, &count, sizeof count);
}

}  // namespace quillora::platform::notify
