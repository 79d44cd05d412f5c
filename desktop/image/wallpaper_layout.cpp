#include "desktop/image/wallpaper_layout.h"

#include <algorithm>
#include <cstdint>

namespace quillora::desktop {
namespace {

// Half of a difference, rounded down, so a picture one pixel larger or
// smaller than its area sits the same way whatever the sign.
int halfOf(int difference) { return difference >= 0 ? difference / 2 : -((1 - difference) / 2); }

Rect centred(int width, int height, const Rect& area) {
    return {area.x + halfOf(area.width - width), area.y + halfOf(area.height - height), width,
            height};
}

// `length * numerator / denominator`, rounded to the nearest pixel, at least 1.
int scaled(int length, int numerator, int denominator) {
    const std::int64_t product = std::int64_t{length} * numerator;
    return std::max(
        1, static_cast<int>((2 * product + denominator) / (2 * std::int64_t{denominator})));
}

// The picture scaled by one factor until it fits inside the area (`cover`
// false) or covers all of it (`cover` true), centred; the side that decides
// the factor matches the area exactly.
Rect scaledToArea(int width, int height, const Rect& area, bool cover) {
    // Compare the aspect ratios without division: is the picture wider?
    const bool wider = std::int64_t{width} * area.height > std::int64_t{height} * area.width;
    const bool matchWidth = wider != cover;
    if (matchWidth) return centred(area.width, scaled(height, area.width, width), area);
    return centred(scaled(width, area.height, height), area.height, area);
}

}  // namespace

Rect intersection(const Rect& a, const Rect& b) {
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.right(), b.right());
    const int bottom = std::min(a.bottom(), b.bottom());
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

Rect rectOf(const Monitor& monitor) {
    return {monitor.x, monitor.y, monitor.width, monitor.height};
}

Rect boundingBox(const std::vector<Monitor>& monitors) {
    if (monitors.empty()) return {};
    Rect box = rectOf(monitors.front());
    for (const Monitor& monitor : monitors) {
        const int right = std::max(box.right(), monitor.x + monitor.width);
        const int bottom = std::max(box.bottom(), monitor.y + monitor.height);
        box.x = std::min(box.x, monitor.x);
        box.y = std::min(box.y, monitor.y);
        box.width = right - box.x;
        box.height = bottom - box.y;
    }
    return box;
}

Rect placePicture(int width, int height, WallpaperStyle style, const Rect& area) {
    if (width <= 0 || height <= 0 || area.empty()) return {};
    switch (style) {
        case WallpaperStyle::Center:
            return centred(width, height, area);
        case WallpaperStyle::Tile:
            return {area.x, area.y, width, height};
        case WallpaperStyle::Stretch:
            return area;
        case WallpaperStyle::Fit:
            return scaledToArea(width, height, area, false);
        case WallpaperStyle::Fill:
        case WallpaperStyle::Span:
            return scaledToArea(width, height, area, true);
    }
    return {};
}

std::vector<Placement> layOutWallpaper(int width, int height, WallpaperStyle style,
                                       const std::vector<Monitor>& monitors) {
    std::vector<Placement> placements;
    const Rect spanned = style == WallpaperStyle::Span
                             ? placePicture(width, height, style, boundingBox(monitors))
                             : Rect{};
    for (const Monitor& monitor : monitors) {
        const Rect area = rectOf(monitor);
        placements.push_back({area, style == WallpaperStyle::Span
                                        ? spanned
                                        : placePicture(width, height, style, area)});
    }
    return placements;
}

}  // namespace quillora::desktop
