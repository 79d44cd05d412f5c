// Reads back what the root window shows, as a compositor or a test would:
// its pixels (XGetImage), the pixmap ids its properties publish, and
// whether a pixmap still exists. On a connection of its own, opened on
// DISPLAY as the test set it.
//
// Used on the test's main thread only.
#pragma once

#include <cstdint>
#include <string>

typedef struct _XDisplay Display;

namespace quillora::testing {

class RootWindowProbe {
  public:
    RootWindowProbe();
    ~RootWindowProbe();
    RootWindowProbe(const RootWindowProbe&) = delete;
    RootWindowProbe& operator=(const RootWindowProbe&) = delete;

    Display* display() const { return display_; }
    bool connected() const { return display_ != nullptr; }
    // 0x00RRGGBB at x, y of the root window.
    std::uint32_t pixel(int x, int y) const;
    // The pixmap a root window property names (type PIXMAP, format 32); 0
    // without one.
    unsigned long pixmapProperty(const std::string& name) const;
    // Whether the server still knows `pixmap` (XGetGeometry answers).
    bool pixmapExists(unsigned long pixmap) const;

  private:
    Display* display_ = nullptr;
};

}  // namespace quillora::testing
