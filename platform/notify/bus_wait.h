// The wait of the notification area's bus threads: until their wake
// descriptor (an eventfd) is written, their bus connection has something to
// read or write, or a call on it reaches its timeout. The wake count is read
// back, so the next wait sleeps again.
//
// No state; called by the thread that owns the connection.
#pragma once

#include <systemd/sd-bus.h>

namespace quillora::platform::notify {

// `bus` may be null: then only the wake descriptor counts.
void waitForWakeOrBus(int wakeFd, sd_bus* bus);

}  // namespace quillora::platform::notify
