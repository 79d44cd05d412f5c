#include "desktop/image/picture_scaler.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/desktop/image/test_pictures.h"

namespace quillora::desktop {
namespace {

using quillora::testing::colourNear;

std::uint32_t grey(std::uint32_t level) { return level << 16 | level << 8 | level; }

// Black and white pixels in a checkerboard of single pixels.
Image checkerboard(int width, int height) {
    Image image = quillora::testing::solidPicture(width, height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.at(x, y) = (x + y) % 2 == 0 ? 0xFFFFFF : 0;
    }
    return image;
}

TEST(PictureScalerTest, ShrinkingAveragesEverySourcePixel) {
    // A third of a one-pixel checkerboard: each output pixel covers a 3x3
    // block, 4 or 5 of 9 white. A filter that samples a few source pixels
    // gives black and white; averaging gives greys near 113 and 142.
    const Image shrunk = scalePicture(checkerboard(300, 300), 100, 100, {0, 0, 100, 100});
    ASSERT_EQ(shrunk.width, 100);
    ASSERT_EQ(shrunk.height, 100);
    for (const std::uint32_t pixel : shrunk.pixels) {
        const bool even = colourNear(pixel, grey(142), 1);
        const bool odd = colourNear(pixel, grey(113), 1);
        ASSERT_TRUE(even || odd) << std::hex << pixel;
    }
    // A uniform picture stays exactly its colour, whatever the ratio.
    const Image solid =
        scalePicture(quillora::testing::solidPicture(997, 331, 0x123456), 100, 77, {0, 0, 100, 77});
    for (const std::uint32_t pixel : solid.pixels) ASSERT_EQ(pixel, 0x123456u);
}

TEST(PictureScalerTest, EnlargingBlendsNeighboursBilinearly) {
    // Black | white, four times as wide: the two middle columns of each
    // half blend, the outer ones keep the edge colour.
    Image source = quillora::testing::solidPicture(2, 1, 0);
    source.at(1, 0) = 0xFFFFFF;
    const Image enlarged = scalePicture(source, 8, 1, {0, 0, 8, 1});
    const std::vector<std::uint32_t> expected = {grey(0),   grey(0),   grey(32),  grey(96),
                                                 grey(159), grey(223), grey(255), grey(255)};
    ASSERT_EQ(enlarged.pixels.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(colourNear(enlarged.pixels[i], expected[i], 1));
    }
}

TEST(PictureScalerTest, ARegionIsThatPartOfTheWholeScaledPicture) {
    const Image picture = quillora::testing::quadrants(37, 23);
    struct Case {
        int width;
        int height;
        Rect region;
    };
    // Shrinking, enlarging, both at once, and a region reaching past the edge.
    const std::vector<Case> cases = {
        {20, 11, {3, 2, 10, 7}},
        {150, 90, {60, 10, 80, 70}},
        {20, 90, {5, 40, 10, 20}},
        {150, 90, {140, 80, 30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Image whole = scalePicture(picture, c.width, c.height, {0, 0, c.width, c.height});
        const Image part = scalePicture(picture, c.width, c.height, c.region);
        const Rect visible = intersection(c.region, {0, 0, c.width, c.height});
        ASSERT_EQ(part.width, visible.width);
        ASSERT_EQ(part.height, visible.height);
        for (int y = 0; y < part.height; ++y) {
            for (int x = 0; x < part.width; ++x) {
                ASSERT_EQ(part.at(x, y), whole.at(visible.x + x, visible.y + y)) << x << "," << y;
            }
        }
    }
}

TEST(PictureScalerTest, NothingToScaleGivesAnEmptyImage) {
    EXPECT_TRUE(scalePicture({}, 10, 10, {0, 0, 10, 10}).empty());
    const Image picture = quillora::testing::solidPicture(4, 4, 0xFFFFFF);
    EXPECT_TRUE(scalePicture(picture, 10, 10, {10, 0, 5, 5}).empty());
    EXPECT_TRUE(scalePicture(picture, 10, 10, {0, 0, 0, 5}).empty());
}

}  // namespace
}  // namespace quillora::desktop
