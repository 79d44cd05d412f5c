// A decoded picture in memory: rows from the top, each pixel 0x00RRGGBB
// (the layout of a 24-bit TrueColor X visual, so a canvas goes to the X
// server without conversion).
//
// A plain value; whoever holds it owns it; any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace quillora::desktop {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // width * height, row after row

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint32_t& at(int x, int y) {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

}  // namespace quillora::desktop
