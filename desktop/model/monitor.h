// The monitor record the desktop's folders share (image/ lays wallpapers
// out on it, back_ends/ name monitors by it): the X11 layer's own, so the
// list read from the server needs no conversion.
//
// A plain value; any thread.
#pragma once

#include "platform/x11/monitor.h"

namespace quillora::desktop {

using Monitor = platform::x11::Monitor;

}  // namespace quillora::desktop
