/*
 * Builds the root window's canvas by filling it with the background colour, asking layOutWallpaper
 * for the picture's placements, and drawing each placement clipped to the canvas and then to its
 * monitor. Tiled placements repeat the picture unscaled. Other placements are copied directly when
 * the sizes match, and otherwise scaled over their visible part only.
 */
#include "desktop/image/canvas.h"

#include <algorithm>
#include <cstddef>

#include "desktop/image/picture_scaler.h"
#include "desktop/image/wallpaper_layout.h"

namespace quillora::desktop {
namespace {

const std::uint32_t* pixelAddress(const Image& image, int x, int y) {
    return image.pixels.data() +
           static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
           static_cast<std::size_t>(x);
}

// Copies `source` (whose top left corner lands at `at`) into `canvas`
// within `visible`, a part of both.
void copyInto(Image& canvas, const Image& source, int atX, int atY, const Rect& visible) {
    // Both the canvas and the source placed at (atX, atY) must contain `visible`, because rows are
    // copied without bounds checks.
    for (int y = visible.y; y < visible.bottom(); ++y) {
        const std::uint32_t* from = pixelAddress(source, visible.x - atX, y - atY);
        std::copy(from, from + visible.width, &canvas.at(visible.x, y));
    }
}

// Unscaled copies of the picture side by side and row under row, the first
// at `origin`, over `visible`.
void tileInto(Image& canvas, const Image& picture, const Rect& origin, const Rect& visible) {
    for (int y = visible.y; y < visible.bottom(); ++y) {
        const int sourceY = (y - origin.y) % picture.height;
        int x = visible.x;
        while (x < visible.right()) {
            // With a 100-pixel-wide picture and an origin at x 0, a visible row from x 250 starts
            // at source column 50 and copies 50 pixels. The next run starts at x 300 from column
            // 0.
            const int sourceX = (x - origin.x) % picture.width;
            const int run = std::min(picture.width - sourceX, visible.right() - x);
            const std::uint32_t* from = pixelAddress(picture, sourceX, sourceY);
            std::copy(from, from + run, &canvas.at(x, y));
            x += run;
        }
    }
}

void drawPlacement(Image& canvas, const Image& picture, WallpaperStyle style,
                   const Placement& placement) {
    const Rect screen{0, 0, canvas.width, canvas.height};
    // Monitors are clipped to the canvas, so no pixel outside the root window is written.
    const Rect monitor = intersection(placement.monitor, screen);
    const Rect& target = placement.picture;
    if (style == WallpaperStyle::Tile) {
        // Tiling covers the whole monitor. The target's corner only sets where the tiles line up.
        if (!monitor.empty()) tileInto(canvas, picture, target, monitor);
        return;
    }
    const Rect visible = intersection(monitor, target);
    if (visible.empty()) return;
    if (target.width == picture.width && target.height == picture.height) {
        copyInto(canvas, picture, target.x, target.y, visible);
        return;
    }
    // The picture is scaled to the target's size but only over the visible region. The result's
    // top left corner therefore lands at visible's corner.
    const Image part =
        scalePicture(picture, target.width, target.height,
                     {visible.x - target.x, visible.y - target.y, visible.width, visible.height});
    copyInto(canvas, part, visible.x, visible.y, visible);
}

}  // namespace

std::uint32_t pixelOf(Rgb colour) {
    return std::uint32_t{colour.red} << 16 | std::uint32_t{colour.green} << 8 | colour.blue;
}

Image composeCanvas(int width, int height, const std::vector<Monitor>& monitors,
                    const Image& picture, WallpaperStyle style, Rgb background) {
    Image canvas;
    // A non-positive size gives an empty Image with no pixels.
    if (width <= 0 || height <= 0) return canvas;
    canvas.width = width;
    canvas.height = height;
    canvas.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                         pixelOf(background));
    if (picture.empty()) return canvas;
    for (const Placement& placement :
         layOutWallpaper(picture.width, picture.height, style, monitors)) {
        drawPlacement(canvas, picture, style, placement);
    }
    return canvas;
}

}  // namespace quillora::desktop
