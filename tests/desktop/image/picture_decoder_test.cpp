#include "desktop/image/picture_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/desktop/image/test_pictures.h"
#include "tests/support/temp_folder.h"

namespace quillora::desktop {
namespace {

using quillora::testing::colourNear;
using quillora::testing::JpegKind;
using quillora::testing::kBlue;
using quillora::testing::kGreen;
using quillora::testing::kRed;
using quillora::testing::kYellow;
using quillora::testing::PngKind;
using quillora::testing::writeJpeg;
using quillora::testing::writePng;

class PictureDecoderTest : public ::testing::Test {
  protected:
    quillora::testing::TempFolder folder_;
};

// The colour at the centre of each quadrant of a decoded quadrants() picture.
void expectQuadrants(const Image& image, const std::vector<std::uint32_t>& colours, int tolerance) {
    const int w = image.width;
    const int h = image.height;
    EXPECT_TRUE(colourNear(image.at(w / 4, h / 4), colours[0], tolerance)) << "top left";
    EXPECT_TRUE(colourNear(image.at(3 * w / 4, h / 4), colours[1], tolerance)) << "top right";
    EXPECT_TRUE(colourNear(image.at(w / 4, 3 * h / 4), colours[2], tolerance)) << "bottom left";
    EXPECT_TRUE(colourNear(image.at(3 * w / 4, 3 * h / 4), colours[3], tolerance))
        << "bottom right";
}

std::uint32_t greyOf(std::uint32_t colour) {
    const std::uint32_t green = colour >> 8 & 0xFF;
    return green << 16 | green << 8 | green;
}

TEST_F(PictureDecoderTest, DecodesEachKindOfJpegAndPng) {
    const std::vector<std::uint32_t> colour = {kRed, kGreen, kBlue, kYellow};
    const std::vector<std::uint32_t> grey = {greyOf(kRed), greyOf(kGreen), greyOf(kBlue),
                                             greyOf(kYellow)};
    // The 16-bit case only takes the extremes exactly (linear to sRGB).
    const std::vector<std::uint32_t> extremes = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    struct Case {
        const char* name;
        std::function<bool(const std::string&, const Image&)> write;
        std::vector<std::uint32_t> source;
        std::vector<std::uint32_t> expected;
        int tolerance;
    };
    const std::vector<Case> cases = {
        {"colour jpeg", [](const std::string& p, const Image& i) { return writeJpeg(p, i); },
         colour, colour, 6},
        {"progressive jpeg",
         [](const std::string& p, const Image& i) {
             return writeJpeg(p, i, JpegKind::Progressive);
         },
         colour, colour, 6},
        {"grey jpeg",
         [](const std::string& p, const Image& i) { return writeJpeg(p, i, JpegKind::Grey); },
         colour, grey, 6},
        {"adobe cmyk jpeg",
         [](const std::string& p, const Image& i) { return writeJpeg(p, i, JpegKind::AdobeCmyk); },
         colour, colour, 8},
        {"rgb png", [](const std::string& p, const Image& i) { return writePng(p, i); }, colour,
         colour, 0},
        {"palette png",
         [](const std::string& p, const Image& i) { return writePng(p, i, PngKind::Palette); },
         colour, colour, 0},
        {"grey png",
         [](const std::string& p, const Image& i) { return writePng(p, i, PngKind::Grey); }, colour,
         grey, 0},
        {"16-bit png",
         [](const std::string& p, const Image& i) { return writePng(p, i, PngKind::Rgb16); },
         extremes, extremes, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image source = quillora::testing::quadrants(64, 48);
        for (std::uint32_t& pixel : source.pixels) {
            const auto at = std::find(colour.begin(), colour.end(), pixel) - colour.begin();
            pixel = c.source[static_cast<std::size_t>(at)];
        }
        const std::string path = folder_ / c.name;
        ASSERT_TRUE(c.write(path, source));
        const DecodedPicture decoded = decodePicture(path, {});
        ASSERT_EQ(decoded.error, ErrorCode::kSuccess) << decoded.reason;
        EXPECT_EQ(decoded.reason, "");
        ASSERT_EQ(decoded.image.width, 64);
        ASSERT_EQ(decoded.image.height, 48);
        expectQuadrants(decoded.image, c.expected, c.tolerance);
        // The top byte stays clear: the canvas goes to the X server as it is.
        EXPECT_TRUE(std::all_of(decoded.image.pixels.begin(), decoded.image.pixels.end(),
                                [](std::uint32_t p) { return (p >> 24) == 0; }));
    }
}

TEST_F(PictureDecoderTest, ComposesPngAlphaOverTheBackground) {
    const Rgb background{0x10, 0x80, 0xF0};
    struct Case {
        std::uint8_t alpha;
        std::uint32_t expected;
        int tolerance;
    };
    // Half: red (E0 20 20) and the background mixed in linear light, as
    // libpng does; brighter than a mix of the sRGB numbers (78 50 88).
    for (const Case& c : {Case{0, 0x1080F0, 0}, Case{255, kRed, 0}, Case{128, 0xA45FB0, 2}}) {
        SCOPED_TRACE(int{c.alpha});
        const std::string path = folder_ / "alpha.png";
        ASSERT_TRUE(
            writePng(path, quillora::testing::solidPicture(8, 8, kRed), PngKind::Rgba, c.alpha));
        const DecodedPicture decoded = decodePicture(path, {0, 0, background});
        ASSERT_EQ(decoded.error, ErrorCode::kSuccess) << decoded.reason;
        EXPECT_TRUE(colourNear(decoded.image.at(3, 3), c.expected, c.tolerance));
    }
}

TEST_F(PictureDecoderTest, ChoosesTheFormatByContentNotName) {
    const std::string png = folder_ / "really-a-png.jpg";
    const std::string jpeg = folder_ / "really-a-jpeg.png";
    ASSERT_TRUE(writePng(png, quillora::testing::solidPicture(4, 4, kGreen)));
    ASSERT_TRUE(writeJpeg(jpeg, quillora::testing::solidPicture(16, 16, kBlue)));
    for (const auto& [path, colour] : {std::pair{png, kGreen}, std::pair{jpeg, kBlue}}) {
        SCOPED_TRACE(path);
        const DecodedPicture decoded = decodePicture(path, {});
        ASSERT_EQ(decoded.error, ErrorCode::kSuccess) << decoded.reason;
        EXPECT_TRUE(colourNear(decoded.image.at(1, 1), colour, 6));
    }
}

TEST_F(PictureDecoderTest, ShrinksLargeJpegsWhileDecodingButNeverBelowTheNeededSize) {
    const std::string jpeg = folder_ / "large.jpg";
    const std::string png = folder_ / "large.png";
    const Image source = quillora::testing::quadrants(800, 600);
    const std::string progressive = folder_ / "large-progressive.jpg";
    ASSERT_TRUE(writeJpeg(jpeg, source));
    ASSERT_TRUE(writeJpeg(progressive, source, JpegKind::Progressive));
    ASSERT_TRUE(writePng(png, source));
    struct Case {
        std::string path;
        int minWidth;
        int minHeight;
        int width;
        int height;
    };
    const std::vector<Case> cases = {
        {jpeg, 0, 0, 800, 600},                                  // unscaled use: whole
        {jpeg, 400, 300, 400, 300},                              // exactly half
        {jpeg, 401, 300, 800, 600},                              // a pixel more than half: whole
        {jpeg, 200, 10, 200, 150},                               // the wider need decides
        {jpeg, 10, 10, 100, 75},                                 // never below an eighth
        {jpeg, 1600, 1200, 800, 600}, {png, 100, 75, 800, 600},  // PNG has no scaled decoding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " for " + std::to_string(c.minWidth) + "x" +
                     std::to_string(c.minHeight));
        const DecodedPicture decoded = decodePicture(c.path, {c.minWidth, c.minHeight, {}});
        ASSERT_EQ(decoded.error, ErrorCode::kSuccess) << decoded.reason;
        EXPECT_EQ(decoded.image.width, c.width);
        EXPECT_EQ(decoded.image.height, c.height);
        expectQuadrants(decoded.image, {kRed, kGreen, kBlue, kYellow}, 8);
    }
}

// Byte offset of the first `marker` after `from`; the file's size without one.
std::size_t find(const std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t> marker,
                 std::size_t from = 0) {
    const auto at = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                                marker.begin(), marker.end());
    return static_cast<std::size_t>(at - bytes.begin());
}

TEST_F(PictureDecoderTest, RefusesWhatItCannotReadWithAReason) {
    const std::string goodJpeg = folder_ / "good.jpg";
    const std::string goodPng = folder_ / "good.png";
    ASSERT_TRUE(writeJpeg(goodJpeg, quillora::testing::quadrants(256, 256)));
    ASSERT_TRUE(writePng(goodPng, quillora::testing::quadrants(256, 256)));
    const std::vector<std::uint8_t> jpeg = quillora::testing::fileBytes(goodJpeg);
    const std::vector<std::uint8_t> png = quillora::testing::fileBytes(goodPng);
    using Bytes = std::vector<std::uint8_t>;
    const auto cut = [](const Bytes& bytes, std::size_t size) {
        return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    // A start-of-frame with no width and height.
    Bytes emptyFrame = jpeg;
    const std::size_t frame = find(emptyFrame, {0xFF, 0xC0});
    ASSERT_LT(frame + 9, emptyFrame.size());
    std::fill_n(emptyFrame.begin() + static_cast<std::ptrdiff_t>(frame + 5), 4, 0);
    // A frame claiming 60000 x 60000 pixels.
    Bytes hugeFrame = jpeg;
    for (const std::size_t at : {frame + 5, frame + 7}) {
        hugeFrame[at] = 0xEA;
        hugeFrame[at + 1] = 0x60;
    }
    // A header whose checksum no longer matches.
    Bytes badChecksum = png;
    badChecksum[18] ^= 0x01;  // inside IHDR's width
    // The compressed data itself damaged.
    Bytes badData = png;
    const std::size_t data = find(badData, {'I', 'D', 'A', 'T'});
    std::fill_n(badData.begin() + static_cast<std::ptrdiff_t>(data + 4), 16, 0xA5);

    struct Case {
        const char* name;
        Bytes bytes;
        std::string reason;  // a part of it
    };
    const std::vector<Case> cases = {
        {"empty", {}, "empty file"},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "not a JPEG or PNG picture"},
        {"gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "not a JPEG or PNG picture"},
        {"jpeg cut in half", cut(jpeg, jpeg.size() / 2), "truncated"},
        {"jpeg cut after its headers", cut(jpeg, find(jpeg, {0xFF, 0xDA}) + 4), "truncated"},
        {"jpeg magic alone", cut(jpeg, 3), "truncated"},
        {"jpeg with an empty frame", emptyFrame, "Empty JPEG image"},
        {"jpeg too large to hold", hugeFrame, "too large (60000 x 60000)"},
        {"png cut in half", cut(png, png.size() / 2), "truncated"},
        {"png signature alone", cut(png, 8), "truncated"},
        {"png with a bad checksum", badChecksum, "CRC"},
        {"png with damaged data", badData, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_ / c.name;
        ASSERT_TRUE(quillora::testing::writeBytes(path, c.bytes));
        const DecodedPicture decoded = decodePicture(path, {});
        EXPECT_EQ(decoded.error, ErrorCode::kFileNotOpened);
        EXPECT_NE(decoded.reason, "");
        EXPECT_NE(decoded.reason.find(c.reason), std::string::npos) << decoded.reason;
        EXPECT_TRUE(decoded.image.empty());
    }
}

TEST_F(PictureDecoderTest, RefusesFilesItCannotOpenWithTheSystemsReason) {
    struct Case {
        std::string path;
        std::string reason;
    };
    for (const Case& c : {Case{folder_ / "missing.jpg", "No such file or directory"},
                          Case{folder_.path(), "Is a directory"}}) {
        SCOPED_TRACE(c.path);
        const DecodedPicture decoded = decodePicture(c.path, {});
        EXPECT_EQ(decoded.error, ErrorCode::kFileNotOpened);
        EXPECT_EQ(decoded.reason, c.reason);
    }
}

}  // namespace
}  // namespace quillora::desktop
