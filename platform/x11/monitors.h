// The monitors of an X screen, read from the server at each call (XRandR
// may have changed them since the last one).
//
// Called on the thread that uses `display`; it stays the caller's.
#pragma once

#include <vector>

#include "platform/x11/monitor.h"

typedef struct _XDisplay Display;

namespace quillora::platform::x11 {

// The XRandR monitors of the default screen (active ones, named after their
// output: "DUMMY0", "HDMI-1"), in the server's order. A server without
// XRandR 1.5, one whose answer fails, or one with no monitor active, gives
// one primary monitor named "screen" covering the whole root window. X
// errors are trapped.
std::vector<Monitor> listMonitors(Display* display);

}  // namespace quillora::platform::x11
