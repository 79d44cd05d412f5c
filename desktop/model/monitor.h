// One monitor of the X screen, as XRandR reports it: its output's name
// ("DUMMY0", "HDMI-1") and its rectangle in root window coordinates.
//
// A plain value; any thread.
#pragma once

#include <string>

namespace quillora::desktop {

struct Monitor {
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Monitor&) const = default;
};

}  // namespace quillora::desktop
