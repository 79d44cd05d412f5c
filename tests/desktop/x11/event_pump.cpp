/*
 * Runs a connection's event handling until a condition holds or a deadline passes, sleeping on the
 * connection's descriptor between rounds so no round spins the CPU.
 */
#include "tests/desktop/x11/event_pump.h"

#include <poll.h>

#include <algorithm>

namespace quillora::testing {

bool pumpUntil(desktop::XConnection& connection, const std::function<bool()>& done,
               std::chrono::milliseconds deadline) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + deadline;
    for (;;) {
        // Once the display is gone no more events can come, so the condition is checked one last
        // time and decides the result without waiting.
        if (connection.takeEvents() == desktop::XConnection::Events::Gone) return done();
        if (done()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) return false;
        pollfd descriptor{connection.descriptor(), POLLIN, 0};
        // Each wait lasts at most one second, and its result is ignored because the loop reads the
        // clock again anyway.
        poll(&descriptor, 1, static_cast<int>(std::min<long>(left.count(), 1000)));
    }
}

void pumpFor(desktop::XConnection& connection, std::chrono::milliseconds duration) {
    static_cast<void>(pumpUntil(
        connection, [] { return false; }, duration));
}

}  // namespace quillora::testing
