/*
 * Draws test pictures in memory, encodes them as JPEG or PNG files through libjpeg and libpng's
 * simplified API, and reads, writes and compares the results. Each pixel is a 0xRRGGBB word:
 * channel() pulls one byte out of it, and bytesOf() turns a whole picture into the packed byte
 * rows the encoders take, with a per-format lambda choosing which bytes each pixel becomes.
 * colourNear() compares colours channel by channel with a tolerance, so tests can check pictures
 * after lossy encoding.
 */
#include "tests/desktop/image/test_pictures.h"

// clang-format off: jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>
// clang-format on
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace quillora::testing {
namespace {

// Shift 16 gives red, 8 green and 0 blue; any byte above bit 23 is never read.
std::uint8_t channel(std::uint32_t pixel, int shift) {
    return static_cast<std::uint8_t>(pixel >> shift & 0xFF);
}

// The pixels as bytes, `components` per pixel, from `convert`.
template <typename Convert>
std::vector<std::uint8_t> bytesOf(const desktop::Image& image, int components, Convert convert) {
    std::vector<std::uint8_t> bytes;
    // Reserving is only a capacity hint; the lambda decides how many bytes each pixel really adds.
    bytes.reserve(image.pixels.size() * static_cast<std::size_t>(components));
    for (const std::uint32_t pixel : image.pixels) convert(pixel, bytes);
    return bytes;
}

}  // namespace

desktop::Image solidPicture(int width, int height, std::uint32_t colour) {
    return {width, height,
            std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), colour)};
}

// The right and bottom halves start at width / 2 and height / 2, so for a width of 37 columns 0 to
// 17 are left and 18 to 36 right.
desktop::Image quadrants(int width, int height) {
    desktop::Image image = solidPicture(width, height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            image.at(x, y) = bottom ? (right ? kYellow : kBlue) : (right ? kGreen : kRed);
        }
    }
    return image;
}

bool writeJpeg(const std::string& path, const desktop::Image& image, JpegKind kind, int quality) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The default handler ends the process, which is fine for a test's own
    // well-formed input.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    std::vector<std::uint8_t> bytes;
    // Grey stores only the green byte, so a grey picture made with equal channels survives
    // unchanged.
    if (kind == JpegKind::Grey) {
        info.input_components = 1;
        info.in_color_space = JCS_GRAYSCALE;
        bytes = bytesOf(image, 1, [](std::uint32_t p, auto& out) { out.push_back(channel(p, 8)); });
    } else if (kind == JpegKind::AdobeCmyk) {
        info.input_components = 4;
        info.in_color_space = JCS_CMYK;
        // Pure inks without black: the stored (inverted) ink is the colour.
        bytes = bytesOf(image, 4, [](std::uint32_t p, auto& out) {
            out.insert(out.end(), {channel(p, 16), channel(p, 8), channel(p, 0), 255});
        });
    } else {
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        bytes = bytesOf(image, 3, [](std::uint32_t p, auto& out) {
            out.insert(out.end(), {channel(p, 16), channel(p, 8), channel(p, 0)});
        });
    }
    // libjpeg picks its defaults from in_color_space, so the colour space has to be set before
    // this call.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (kind == JpegKind::Progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // Rows are packed with no padding; with width 10 and three components, row 4 starts at byte
    // 120.
    const auto stride = static_cast<std::size_t>(image.width * info.input_components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &bytes[info.next_scanline * stride];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Success depends on the file closing cleanly, which flushes what libjpeg buffered.
    return std::fclose(file) == 0;
}

bool writePng(const std::string& path, const desktop::Image& image, PngKind kind,
              std::uint8_t alpha) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> colourMap;
    switch (kind) {
        case PngKind::Rgb:
        case PngKind::Rgba:
            png.format = kind == PngKind::Rgb ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
            // Rgb gives three bytes per pixel and Rgba four, the last being the same `alpha` for
            // every pixel.
            bytes = bytesOf(image, 4, [&](std::uint32_t p, auto& out) {
                out.insert(out.end(), {channel(p, 16), channel(p, 8), channel(p, 0)});
                if (kind == PngKind::Rgba) out.push_back(alpha);
            });
            break;
        case PngKind::Grey:
            png.format = PNG_FORMAT_GRAY;
            bytes =
                bytesOf(image, 1, [](std::uint32_t p, auto& out) { out.push_back(channel(p, 8)); });
            break;
        case PngKind::Rgb16: {
            png.format = PNG_FORMAT_LINEAR_RGB;
            bytes = bytesOf(image, 6, [](std::uint32_t p, auto& out) {
                for (const int shift : {16, 8, 0}) {
                    // Multiplying by 257 spreads 0 to 255 over the whole 16-bit range: 255 becomes
                    // 65535 and 0x80 becomes 0x8080.
                    const auto value = static_cast<std::uint16_t>(channel(p, shift) * 257);
                    std::uint8_t word[2];
                    std::memcpy(word, &value, sizeof word);
                    out.insert(out.end(), word, word + 2);
                }
            });
            break;
        }
        case PngKind::Palette: {
            png.format = PNG_FORMAT_RGB_COLORMAP;
            // Colours get indices in the order they first appear; the index is the map's size
            // before insertion, so the first colour is 0 and the second 1.
            std::map<std::uint32_t, std::uint8_t> indices;
            bytes = bytesOf(image, 1, [&](std::uint32_t p, auto& out) {
                const auto [entry, added] =
                    indices.emplace(p, static_cast<std::uint8_t>(indices.size()));
                // Each new colour adds its three RGB bytes to the colour map at the position
                // matching its index.
                if (added)
                    colourMap.insert(colourMap.end(),
                                     {channel(p, 16), channel(p, 8), channel(p, 0)});
                out.push_back(entry->second);
            });
            png.colormap_entries = static_cast<png_uint_32>(indices.size());
            break;
        }
    }
    // 16-bit samples go in as png_uint_16 words in this machine's order.
    return png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0,
                                   colourMap.empty() ? nullptr : colourMap.data()) != 0;
}

// Reads the whole file as raw bytes, with no newline translation.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The stream's state after the write reports whether opening or writing failed.
    return static_cast<bool>(out);
}

::testing::AssertionResult colourNear(std::uint32_t actual, std::uint32_t expected, int tolerance) {
    // Channels are checked red, green, blue; the first one off by more than `tolerance` fails, so
    // 0x828080 against 0x808080 with tolerance 1 fails on red.
    for (const int shift : {16, 8, 0}) {
        if (std::abs(int{channel(actual, shift)} - int{channel(expected, shift)}) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "#%06X, expected #%06X (within %d)", actual, expected,
                          tolerance);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace quillora::testing
