#include "desktop/image/wallpaper_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace quillora::desktop {

void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "{" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << "}";
}

namespace {

TEST(WallpaperLayoutTest, PlacesThePictureAsEachStyleDraws) {
    const Rect left{0, 0, 1024, 768};
    const Rect right{1024, 0, 1024, 768};
    struct Case {
        int width;
        int height;
        WallpaperStyle style;
        Rect area;
        Rect expected;
    };
    const std::vector<Case> cases = {
        // Centre: unscaled; the colour around a small one, a large one cut.
        {100, 50, WallpaperStyle::Center, left, {462, 359, 100, 50}},
        {2000, 1000, WallpaperStyle::Center, right, {536, -116, 2000, 1000}},
        // One pixel more than the monitor: the extra pixel is cut on the left/top.
        {1025, 769, WallpaperStyle::Center, left, {-1, -1, 1025, 769}},
        {1023, 767, WallpaperStyle::Center, left, {0, 0, 1023, 767}},
        // Tile: the first unscaled copy at the monitor's corner, large or small.
        {100, 50, WallpaperStyle::Tile, right, {1024, 0, 100, 50}},
        {3000, 2000, WallpaperStyle::Tile, right, {1024, 0, 3000, 2000}},
        // Stretch: the monitor, whatever the picture's proportions.
        {100, 1000, WallpaperStyle::Stretch, right, right},
        // Fit: the whole picture, the longer side matching, centred.
        {1920, 1080, WallpaperStyle::Fit, left, {0, 96, 1024, 576}},
        {1000, 2000, WallpaperStyle::Fit, right, {1024 + 320, 0, 384, 768}},
        {100, 100, WallpaperStyle::Fit, left, {128, 0, 768, 768}},  // small ones grow
        {800, 600, WallpaperStyle::Fit, left, left},
        // Fill: the monitor covered, the shorter side matching, centred and cut.
        {3840, 2160, WallpaperStyle::Fill, left, {-171, 0, 1365, 768}},
        {1000, 2000, WallpaperStyle::Fill, right, {1024, -640, 1024, 2048}},
        {64, 48, WallpaperStyle::Fill, left, left},
        {10, 10, WallpaperStyle::Fill, left, {0, -128, 1024, 1024}},
        // Span is Fill over the area given (the box around the monitors).
        {3840, 2160, WallpaperStyle::Span, {0, 0, 2048, 768}, {0, -192, 2048, 1152}},
        // Nothing to place.
        {0, 100, WallpaperStyle::Fill, left, {}},
        {100, 100, WallpaperStyle::Center, {0, 0, 0, 768}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                     std::string(styleName(c.style)));
        EXPECT_EQ(placePicture(c.width, c.height, c.style, c.area), c.expected);
    }
}

TEST(WallpaperLayoutTest, FitAndFillKeepTheProportionsToTheNearestPixel) {
    // One side matches the area; the other is the picture's proportion of
    // it, rounded (at least one pixel), for shapes both ways.
    const Rect area{0, 0, 1280, 1024};
    for (const WallpaperStyle style : {WallpaperStyle::Fit, WallpaperStyle::Fill}) {
        for (const auto& [width, height] : {std::pair{3840, 2160}, std::pair{333, 1000},
                                            std::pair{1, 1000}, std::pair{1000, 1}}) {
            SCOPED_TRACE(std::string(styleName(style)) + " " + std::to_string(width) + "x" +
                         std::to_string(height));
            const Rect placed = placePicture(width, height, style, area);
            if (placed.width == area.width) {
                const double exact = static_cast<double>(area.width) * height / width;
                EXPECT_LE(std::abs(std::max(1.0, exact) - placed.height), 0.5);
            } else {
                ASSERT_EQ(placed.height, area.height);
                const double exact = static_cast<double>(area.height) * width / height;
                EXPECT_LE(std::abs(std::max(1.0, exact) - placed.width), 0.5);
            }
            // Fit stays inside, Fill covers.
            const bool inside = placed.width <= area.width && placed.height <= area.height;
            const bool covers = placed.width >= area.width && placed.height >= area.height;
            EXPECT_TRUE(style == WallpaperStyle::Fit ? inside : covers);
        }
    }
}

TEST(WallpaperLayoutTest, SpanSharesOnePictureAcrossTheMonitors) {
    const std::vector<Monitor> monitors = {{"A", 0, 0, 1024, 768}, {"B", 1024, 0, 1024, 768}};
    const std::vector<Placement> spanned =
        layOutWallpaper(3840, 2160, WallpaperStyle::Span, monitors);
    ASSERT_EQ(spanned.size(), 2u);
    EXPECT_EQ(spanned[0].monitor, (Rect{0, 0, 1024, 768}));
    EXPECT_EQ(spanned[1].monitor, (Rect{1024, 0, 1024, 768}));
    EXPECT_EQ(spanned[0].picture, (Rect{0, -192, 2048, 1152}));
    EXPECT_EQ(spanned[1].picture, spanned[0].picture);

    const std::vector<Placement> filled =
        layOutWallpaper(3840, 2160, WallpaperStyle::Fill, monitors);
    ASSERT_EQ(filled.size(), 2u);
    EXPECT_EQ(filled[0].picture, (Rect{-171, 0, 1365, 768}));
    EXPECT_EQ(filled[1].picture, (Rect{1024 - 171, 0, 1365, 768}));
}

TEST(WallpaperLayoutTest, BoxesAndIntersections) {
    struct BoxCase {
        std::vector<Monitor> monitors;
        Rect expected;
    };
    const std::vector<BoxCase> boxes = {
        {{}, {}},
        {{{"A", 0, 0, 1024, 768}}, {0, 0, 1024, 768}},
        // Different sizes, one above the origin and left of it.
        {{{"A", 0, 0, 1920, 1080}, {"B", -1280, -200, 1280, 1024}}, {-1280, -200, 3200, 1280}},
    };
    for (const BoxCase& c : boxes) {
        SCOPED_TRACE(c.monitors.size());
        EXPECT_EQ(boundingBox(c.monitors), c.expected);
    }
    EXPECT_EQ(intersection({0, 0, 100, 100}, {50, -10, 100, 40}), (Rect{50, 0, 50, 30}));
    EXPECT_TRUE(intersection({0, 0, 100, 100}, {100, 0, 10, 10}).empty());
    EXPECT_TRUE(intersection({0, 0, 100, 100}, {-20, 0, 20, 10}).empty());
}

}  // namespace
}  // namespace quillora::desktop
