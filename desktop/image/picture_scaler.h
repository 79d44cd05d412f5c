// Scales a picture with a filter fit for a wallpaper: area averaging where
// it shrinks (every source pixel counts, no moiré from a 4K photograph on a
// small monitor), bilinear where it grows; each axis on its own, so a
// stretch may do both. Only the part of the scaled picture that will be
// seen is computed, so a Fill or Span much larger than one monitor costs
// no more than the monitor.
//
// Pure function; any thread.
#pragma once

#include "desktop/image/image.h"
#include "desktop/image/wallpaper_layout.h"

namespace quillora::desktop {

// `picture` scaled to `width` x `height`, of which only `region` (in the
// scaled picture's coordinates, clipped to 0, 0, width, height) is returned,
// as an image of the clipped region's size. An empty picture or region
// gives an empty image.
Image scalePicture(const Image& picture, int width, int height, const Rect& region);

}  // namespace quillora::desktop
