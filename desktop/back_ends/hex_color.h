// A colour as the desktops' settings write it: "#rrggbb", lower case.
//
// A pure function; any thread.
#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "desktop/model/wallpaper.h"

namespace quillora::desktop {

inline std::string hexColor(Rgb color) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "#%02x%02x%02x", color.red, color.green, color.blue);
    return text.data();
}

}  // namespace quillora::desktop
