#include "desktop/image/picture_decoder.h"

// clang-format off: jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>
// clang-format on
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace quillora::desktop {
namespace {

// 256 MiB of pixels: far beyond any screen, and a picture whose header claims
// more is refused before anything is allocated.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

// No wallpaper file comes near this; a larger one is refused before it
// fills the memory.
constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

constexpr std::uint8_t kJpegMagic[] = {0xFF, 0xD8, 0xFF};
constexpr std::uint8_t kPngMagic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

DecodedPicture failure(std::string reason) {
    return {ErrorCode::kFileNotOpened, std::move(reason), {}};
}

bool startsWith(std::span<const std::uint8_t> data, std::span<const std::uint8_t> magic) {
    return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
}

bool tooLarge(std::uint64_t width, std::uint64_t height) { return width * height > kMaxPixels; }

// Room for the pixels; false when the memory is not there (the libraries'
// state is still to be freed, so nothing may throw past them).
bool allocate(Image& image, std::uint32_t width, std::uint32_t height) {
    try {
        image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    return true;
}

// --- JPEG ---

// libjpeg reports errors through this manager; error_exit jumps back to
// readJpeg's setjmp instead of ending the process. Trivial types only, so
// that the jump skips no destructor.
struct JpegErrors {
    jpeg_error_mgr base;  // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

JpegErrors& errorsOf(j_common_ptr info) {
    // The manager is the first member of JpegErrors.
    return *reinterpret_cast<JpegErrors*>(info->err);
}

[[noreturn]] void jumpOnError(j_common_ptr info) {
    JpegErrors& errors = errorsOf(info);
    info->err->format_message(info, errors.message);
    std::longjmp(errors.jump, 1);
}

// Warnings: libjpeg pads a cut file with grey and goes on; a wallpaper half
// grey is worse than the old one, so an early end counts as an error. Other
// corrupt-data warnings (stray bytes between markers) leave a good picture.
void noteWarning(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) errorsOf(info).truncated = true;
}

void ignoreOutput(j_common_ptr) {}

// The largest power-of-two reduction libjpeg's scaled IDCT offers (down to
// an eighth) that keeps both sides at least as large as needed.
unsigned int scaleDenominator(JDIMENSION width, JDIMENSION height, const DecodeOptions& options) {
    if (options.minWidth <= 0 || options.minHeight <= 0) return 1;
    const auto minWidth = static_cast<JDIMENSION>(options.minWidth);
    const auto minHeight = static_cast<JDIMENSION>(options.minHeight);
    unsigned int denominator = 1;
    while (denominator < 8 && width / (denominator * 2) >= minWidth &&
           height / (denominator * 2) >= minHeight) {
        denominator *= 2;
    }
    return denominator;
}

bool isCmyk(const jpeg_decompress_struct& info) {
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// Pixels straight into the image's words: on a little-endian machine the
// bytes B, G, R, X are the word 0xXXRRGGBB.
J_COLOR_SPACE wordColourSpace() {
    return std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;
}

// Turns the C, M, Y, K bytes libjpeg wrote into each word into 0x00RRGGBB.
// Adobe's files (nearly all CMYK JPEGs) store the inks inverted.
void convertCmyk(Image& image, bool inverted) {
    for (std::uint32_t& word : image.pixels) {
        std::uint8_t ink[4];
        std::memcpy(ink, &word, sizeof ink);
        if (!inverted) {
            for (std::uint8_t& value : ink) value = static_cast<std::uint8_t>(255 - value);
        }
        const auto channel = [&](int index) {
            return static_cast<std::uint32_t>(ink[index] * ink[3] / 255);
        };
        word = channel(0) << 16 | channel(1) << 8 | channel(2);
    }
}

// libjpeg's part of the work; false, with errors.message, when it gave up.
// The caller owns `info` and destroys it either way.
bool readJpeg(jpeg_decompress_struct& info, JpegErrors& errors, std::span<const std::uint8_t> data,
              const DecodeOptions& options, Image& image) {
    if (setjmp(errors.jump) != 0) return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = scaleDenominator(info.image_width, info.image_height, options);
    info.out_color_space = isCmyk(info) ? JCS_CMYK : wordColourSpace();
    jpeg_calc_output_dimensions(&info);
    if (tooLarge(info.output_width, info.output_height)) {
        std::snprintf(errors.message, sizeof errors.message, "too large (%u x %u)",
                      info.output_width, info.output_height);
        return false;
    }
    if (!allocate(image, info.output_width, info.output_height)) {
        std::snprintf(errors.message, sizeof errors.message, "out of memory");
        return false;
    }
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[16];
        const JDIMENSION count =
            std::min<JDIMENSION>(16, info.output_height - info.output_scanline);
        for (JDIMENSION row = 0; row < count; ++row) {
            rows[row] = reinterpret_cast<JSAMPROW>(
                &image.at(0, static_cast<int>(info.output_scanline + row)));
        }
        jpeg_read_scanlines(&info, rows, count);
    }
    jpeg_finish_decompress(&info);
    return true;
}

DecodedPicture decodeJpeg(std::span<const std::uint8_t> data, const DecodeOptions& options) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpOnError;
    errors.base.emit_message = noteWarning;
    errors.base.output_message = ignoreOutput;
    DecodedPicture result;
    const bool read = readJpeg(info, errors, data, options, result.image);
    const bool cmyk = isCmyk(info);
    const bool adobe = info.saw_Adobe_marker != 0;
    jpeg_destroy_decompress(&info);
    // A cut file fails in many ways (a marker read from the padding, no
    // image at all); the cut is the reason.
    if (errors.truncated) return failure("truncated");
    if (!read) return failure(errors.message);
    if (cmyk) {
        convertCmyk(result.image, adobe);
    } else {
        // libjpeg fills the X byte; the image's top byte is zero.
        for (std::uint32_t& word : result.image.pixels) word &= 0x00FFFFFF;
    }
    return result;
}

// --- PNG ---

// Frees what libpng holds and names the failure; the memory reader's way of
// saying the file ends early becomes "truncated".
DecodedPicture pngFailure(png_image& png) {
    std::string reason = png.message;
    png_image_free(&png);
    return failure(reason == "read beyond end of data" ? "truncated" : reason);
}

// libpng's simplified interface keeps its own error jump and hands back the
// message, so no libpng error path of ours can end the process.
DecodedPicture decodePng(std::span<const std::uint8_t> data, const DecodeOptions& options) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, data.data(), data.size()) == 0) {
        return pngFailure(png);
    }
    if (tooLarge(png.width, png.height)) {
        png_image_free(&png);
        return failure("too large (" + std::to_string(png.width) + " x " +
                       std::to_string(png.height) + ")");
    }
    // Palette, grey, 16-bit and alpha all come out as 8-bit sRGB triplets,
    // transparent pixels composed over the background colour.
    png.format = PNG_FORMAT_RGB;
    const png_color background{options.background.red, options.background.green,
                               options.background.blue};
    DecodedPicture result;
    Image& image = result.image;
    if (!allocate(image, png.width, png.height)) {
        png_image_free(&png);
        return failure("out of memory");
    }
    auto* bytes = reinterpret_cast<std::uint8_t*>(image.pixels.data());
    if (png_image_finish_read(&png, &background, bytes, 0, nullptr) == 0) return pngFailure(png);
    // Triplets to words, from the end backwards: word i starts at byte 4i,
    // never before the triplets not yet read (3i + 2 < 4i + 4).
    for (std::size_t i = image.pixels.size(); i-- > 0;) {
        const std::uint32_t red = bytes[3 * i];
        const std::uint32_t green = bytes[3 * i + 1];
        const std::uint32_t blue = bytes[3 * i + 2];
        image.pixels[i] = red << 16 | green << 8 | blue;
    }
    return result;
}

// The whole file; false with errno's text in `reason`.
bool readFile(const std::string& path, std::vector<std::uint8_t>& content, std::string& reason) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               std::fclose);
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    // Straight into the vector, which grows by doubling: a 4K photograph
    // is read in a few calls without copies.
    std::size_t used = 0;
    content.resize(std::size_t{1} << 20);
    for (;;) {
        if (used == content.size()) {
            if (used >= kMaxFileBytes) {
                reason = "too large";
                return false;
            }
            content.resize(used * 2);
        }
        const std::size_t got =
            std::fread(content.data() + used, 1, content.size() - used, file.get());
        if (got == 0) break;
        used += got;
    }
    content.resize(used);
    if (std::ferror(file.get())) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

DecodedPicture decodePictureData(std::span<const std::uint8_t> data, const DecodeOptions& options) {
    if (data.empty()) return failure("empty file");
    if (startsWith(data, kJpegMagic)) return decodeJpeg(data, options);
    if (startsWith(data, kPngMagic)) return decodePng(data, options);
    return failure("not a JPEG or PNG picture");
}

DecodedPicture decodePicture(const std::string& path, const DecodeOptions& options) {
    std::vector<std::uint8_t> content;
    std::string reason;
    if (!readFile(path, content, reason)) return failure(reason);
    return decodePictureData(content, options);
}

}  // namespace quillora::desktop
