#include "desktop/image/canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/desktop/image/test_pictures.h"

namespace quillora::desktop {
namespace {

using quillora::testing::colourNear;
using quillora::testing::kBlue;
using quillora::testing::kGreen;
using quillora::testing::kRed;
using quillora::testing::kYellow;

constexpr Rgb kBackground{0x30, 0x50, 0x70};
constexpr std::uint32_t kColour = 0x305070;

// Two monitors of different sizes side by side on a 600 x 300 root: A is
// 400 x 300 at the left, B 200 x 200 at its right, and below B a strip no
// monitor shows.
const std::vector<Monitor> kMonitors = {{"A", 0, 0, 400, 300}, {"B", 400, 0, 200, 200}};

struct Probe {
    int x;
    int y;
    std::uint32_t colour;
};

void expectProbes(const Image& canvas, const std::vector<Probe>& probes) {
    for (const Probe& probe : probes) {
        EXPECT_TRUE(colourNear(canvas.at(probe.x, probe.y), probe.colour, 0))
            << "at " << probe.x << "," << probe.y;
    }
}

TEST(CanvasTest, DrawsEachStylePerMonitorOverTheColour) {
    // 200 x 100 quadrants: red, green above blue, yellow.
    const Image picture = quillora::testing::quadrants(200, 100);
    struct Case {
        const char* name;
        WallpaperStyle style;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"stretch",
         WallpaperStyle::Stretch,
         {{50, 50, kRed},
          {350, 50, kGreen},
          {50, 250, kBlue},
          {350, 250, kYellow},
          {420, 20, kRed},
          {580, 180, kYellow}}},
        // A: 400 x 200 from y 50; B: 200 x 100 from y 50.
        {"fit",
         WallpaperStyle::Fit,
         {{200, 40, kColour},
          {10, 60, kRed},
          {390, 240, kYellow},
          {200, 260, kColour},
          {500, 40, kColour},
          {410, 60, kRed},
          {590, 140, kYellow},
          {500, 160, kColour}}},
        // A: 600 x 300 from x -100, halves meeting at x 200; B: 400 x 200
        // from x 300, halves meeting at x 500.
        {"fill",
         WallpaperStyle::Fill,
         {{0, 0, kRed},
          {195, 140, kRed},
          {205, 140, kGreen},
          {399, 299, kYellow},
          {495, 90, kRed},
          {505, 90, kGreen},
          {599, 199, kYellow}}},
        // Unscaled: A at 100, 100; B at 400, 50.
        {"center",
         WallpaperStyle::Center,
         {{99, 99, kColour},
          {100, 100, kRed},
          {299, 199, kYellow},
          {300, 200, kColour},
          {400, 49, kColour},
          {400, 50, kRed},
          {599, 149, kYellow},
          {599, 150, kColour}}},
        // Copies from each monitor's own corner: B's first copy starts at 400.
        {"tile",
         WallpaperStyle::Tile,
         {{0, 0, kRed},
          {210, 10, kRed},
          {310, 10, kGreen},
          {10, 160, kBlue},
          {399, 299, kYellow},
          {400, 0, kRed},
          {500, 0, kGreen},
          {400, 150, kBlue},
          {599, 199, kYellow}}},
        // One 600 x 300 picture over both: B shows its right part only.
        {"span",
         WallpaperStyle::Span,
         {{10, 10, kRed},
          {290, 10, kRed},
          {310, 10, kGreen},
          {450, 10, kGreen},
          {10, 290, kBlue},
          {590, 190, kYellow}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image canvas = composeCanvas(600, 300, kMonitors, picture, c.style, kBackground);
        ASSERT_EQ(canvas.width, 600);
        ASSERT_EQ(canvas.height, 300);
        ASSERT_EQ(canvas.pixels.size(), 600u * 300u);
        expectProbes(canvas, c.probes);
        // Below B no monitor shows anything, not even a span's picture.
        expectProbes(canvas, {{400, 200, kColour}, {599, 299, kColour}});
    }
}

TEST(CanvasTest, ColourAloneWithoutAPicture) {
    const Image canvas = composeCanvas(600, 300, kMonitors, {}, WallpaperStyle::Fill, kBackground);
    ASSERT_EQ(canvas.pixels.size(), 600u * 300u);
    for (const std::uint32_t pixel : canvas.pixels) ASSERT_EQ(pixel, kColour);
}

TEST(CanvasTest, MonitorsReachingPastTheRootAreCut) {
    // A monitor partly outside the root (a root that has not caught up with
    // XRandR yet): its visible part is drawn, nothing is written outside.
    const std::vector<Monitor> monitors = {{"A", -50, -50, 200, 200}, {"B", 100, 50, 200, 200}};
    const Image picture = quillora::testing::quadrants(200, 200);
    for (const WallpaperStyle style : {WallpaperStyle::Fill, WallpaperStyle::Tile,
                                       WallpaperStyle::Center, WallpaperStyle::Span}) {
        SCOPED_TRACE(static_cast<int>(style));
        const Image canvas = composeCanvas(150, 150, monitors, picture, style, kBackground);
        ASSERT_EQ(canvas.pixels.size(), 150u * 150u);
        // Monitor B's top left corner shows its picture's first quadrant
        // (span excepted: its box starts at -50, -50).
        if (style != WallpaperStyle::Span) expectProbes(canvas, {{100, 50, kRed}});
    }
}

TEST(CanvasTest, DecodedSizeMattersNotTheSourceSize) {
    // The same layout for a picture decoded at half size: Fill scales it up
    // to the same rectangle.
    const Image full = quillora::testing::quadrants(800, 400);
    const Image half = quillora::testing::quadrants(400, 200);
    const Image a = composeCanvas(600, 300, kMonitors, full, WallpaperStyle::Fill, kBackground);
    const Image b = composeCanvas(600, 300, kMonitors, half, WallpaperStyle::Fill, kBackground);
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{390, 290}, std::pair{450, 150}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(a.at(x, y), b.at(x, y));
    }
}

}  // namespace
}  // namespace quillora::desktop
