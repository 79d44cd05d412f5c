// Pictures for the desktop tests and benchmarks: images drawn in memory and
// written as JPEG or PNG files with the same libraries the decoder reads
// them with, and a colour comparison that allows for JPEG's losses.
//
// Used on the test's main thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/image/image.h"

namespace quillora::testing {

// The colours of quadrants(): far apart, so a pixel from the wrong quadrant
// never passes for the right one even after JPEG.
inline constexpr std::uint32_t kRed = 0xE02020;
inline constexpr std::uint32_t kGreen = 0x20C040;
inline constexpr std::uint32_t kBlue = 0x2040E0;
inline constexpr std::uint32_t kYellow = 0xF0E020;

// A picture in one colour.
desktop::Image solidPicture(int width, int height, std::uint32_t colour);
// Red top left, green top right, blue bottom left, yellow bottom right;
// an odd side gives the extra row or column to the right or bottom half.
desktop::Image quadrants(int width, int height);

enum class JpegKind { Colour, Progressive, Grey, AdobeCmyk };
// Writes `image` as a JPEG of `quality`; Grey keeps the green channel;
// Progressive in several scans, as many web pictures are;
// AdobeCmyk stores the inks inverted, as Photoshop does. False on failure.
bool writeJpeg(const std::string& path, const desktop::Image& image,
               JpegKind kind = JpegKind::Colour, int quality = 95);

enum class PngKind {
    Rgb,      // 8-bit RGB
    Palette,  // indexed, up to 256 colours
    Grey,     // 8-bit grey from the green channel
    Rgb16,    // 16-bit linear RGB: only exact for 0 and 255 per channel
    Rgba,     // 8-bit RGB with `alpha` for every pixel
};
bool writePng(const std::string& path, const desktop::Image& image, PngKind kind = PngKind::Rgb,
              std::uint8_t alpha = 255);

// The bytes of a file; writes bytes to a file.
std::vector<std::uint8_t> fileBytes(const std::string& path);
bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Each channel of `actual` within `tolerance` of `expected`'s.
::testing::AssertionResult colourNear(std::uint32_t actual, std::uint32_t expected,
                                      int tolerance = 0);

}  // namespace quillora::testing
