// One monitor of the X screen, as XRandR reports it: its output's name
// ("DUMMY0", "HDMI-1"), its rectangle in root window coordinates and
// whether it is the primary one. The one record of a monitor: the desktop
// service lays wallpapers out on it, the runtime places its windows by it.
//
// A plain value; any thread.
#pragma once

#include <string>

namespace quillora::platform::x11 {

struct Monitor {
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool primary = false;

    bool operator==(const Monitor&) const = default;
};

}  // namespace quillora::platform::x11
