// The picture the X root window shows: the background colour everywhere,
// and on each monitor the wallpaper picture placed by its style and cut at
// the monitor's edges (Span: one picture over the box around all monitors,
// each monitor showing its part). Pixels no monitor shows keep the colour.
//
// Pure function; any thread.
#pragma once

#include <vector>

#include "desktop/image/image.h"
#include "desktop/model/monitor.h"
#include "desktop/model/wallpaper.h"

namespace quillora::desktop {

// A `width` x `height` canvas (the root window's size, monitors in its
// coordinates). An empty `picture` gives the colour alone. The picture is
// scaled here, once per monitor and only where it is seen.
Image composeCanvas(int width, int height, const std::vector<Monitor>& monitors,
                    const Image& picture, WallpaperStyle style, Rgb background);

// 0x00RRGGBB, the canvas's pixel for a colour.
std::uint32_t pixelOf(Rgb colour);

}  // namespace quillora::desktop
