// Where a wallpaper picture lands on each monitor, as Windows draws each
// style: pure geometry in root window coordinates, no pixels. A picture's
// rectangle may be larger than its monitor (Fill, Center, Span); the monitor
// clips it.
//
// Pure functions; any thread.
#pragma once

#include <vector>

#include "desktop/model/monitor.h"
#include "desktop/model/wallpaper.h"

namespace quillora::desktop {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool operator==(const Rect&) const = default;
};

// The part both rectangles share; empty when they do not meet.
Rect intersection(const Rect& a, const Rect& b);

// A monitor's rectangle.
Rect rectOf(const Monitor& monitor);

// The box around all monitors; empty without monitors.
Rect boundingBox(const std::vector<Monitor>& monitors);

// The rectangle a picture of `width` x `height` covers when drawn with
// `style` into `area`. Tile gives the first, unscaled copy at the area's top
// left corner; Span is Fill (the caller passes the box around all
// monitors as the area).
Rect placePicture(int width, int height, WallpaperStyle style, const Rect& area);

// One monitor's share of the wallpaper: the picture scaled to `picture` and
// seen through `monitor`.
struct Placement {
    Rect monitor;
    Rect picture;
};

// Every monitor's placement, in the order of `monitors`. For Span all of
// them share one picture rectangle around every monitor.
std::vector<Placement> layOutWallpaper(int width, int height, WallpaperStyle style,
                                       const std::vector<Monitor>& monitors);

}  // namespace quillora::desktop
