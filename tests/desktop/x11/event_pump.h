// Runs a connection's events as the service's loop does: waits on its
// descriptor, then takeEvents(), until a condition holds or a generous
// deadline passes. The handlers of the connection run on the caller's
// thread, from within pumpUntil.
//
// Used on the test's main thread only.
#pragma once

#include <chrono>
#include <functional>

#include "desktop/x11/x_connection.h"

namespace quillora::testing {

// True once `done` holds (checked after each takeEvents); false when
// `deadline` passed first or the display went away.
bool pumpUntil(desktop::XConnection& connection, const std::function<bool()>& done,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));
// Runs the events for `duration`, for a test that checks that nothing came.
void pumpFor(desktop::XConnection& connection, std::chrono::milliseconds duration);

}  // namespace quillora::testing
