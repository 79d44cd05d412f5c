#include "desktop/image/picture_decoder.h"

// jpeglib.h needs FILE and size_t declared before it, and jerror.h names
// the arithmetic-coding warnings only after jpeglib.h.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <png.h>

#include <time.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "desktop/image/picture_file.h"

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
// that the jump skips no destructor. It also carries the decode's limits,
// which the progress monitor checks.
struct JpegErrors {
    jpeg_error_mgr base;  // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    jpeg_progress_mgr progress;
    int maxScans;
    long memoryBytes;
    std::int64_t cpuDeadlineNs;  // of this thread's CPU clock
};

JpegErrors& errorsOf(j_common_ptr info) {
    // The manager is the first member of JpegErrors.
    return *reinterpret_cast<JpegErrors*>(info->err);
}

[[noreturn]] void jumpOnError(j_common_ptr info) {
    JpegErrors& errors = errorsOf(info);
    const int code = info->err->msg_code;
    if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) {
        // The memory manager's limit was reached (a progressive picture
        // keeps all of itself in memory, and there is no backing store).
        std::snprintf(errors.message, sizeof errors.message, "needs more than %ld MiB to decode",
                      errors.memoryBytes >> 20);
    } else {
        info->err->format_message(info, errors.message);
    }
    std::longjmp(errors.jump, 1);
}

// Warnings that mean data is missing: libjpeg pads the rest with grey and
// goes on, and a wallpaper half grey is worse than the old one. Other
// corrupt-data warnings (stray bytes between markers, an unknown JFIF
// revision, a bad ICC marker) leave a good picture.
bool meansMissingData(int code) {
    switch (code) {
        case JWRN_JPEG_EOF:        // the file ends early
        case JWRN_HIT_MARKER:      // a scan's data ends at a marker
        case JWRN_MUST_RESYNC:     // a restart interval's data is lost
        case JWRN_HUFF_BAD_CODE:   // the rest of the segment is lost
        case JWRN_ARITH_BAD_CODE:  // likewise
            return true;
        default:
            return false;
    }
}

[[noreturn]] void jumpOnMissingData(j_common_ptr info) {
    JpegErrors& errors = errorsOf(info);
    if (info->err->msg_code == JWRN_JPEG_EOF) {
        std::snprintf(errors.message, sizeof errors.message, "truncated");
    } else {
        info->err->format_message(info, errors.message);
    }
    std::longjmp(errors.jump, 1);
}

// Stops at the first warning of missing data, before libjpeg spends any
// more time on a picture that will be refused.
void noteWarning(j_common_ptr info, int level) {
    if (level < 0 && meansMissingData(info->err->msg_code)) jumpOnMissingData(info);
}

std::int64_t threadCpuNs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Called by libjpeg between rows and while it takes in scans: a file with
// more scans than any encoder writes, or one that takes too long, stops
// here.
void checkProgress(j_common_ptr common) {
    JpegErrors& errors = errorsOf(common);
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number > errors.maxScans) {
        std::snprintf(errors.message, sizeof errors.message, "more than %d scans", errors.maxScans);
        std::longjmp(errors.jump, 1);
    }
    if (threadCpuNs() > errors.cpuDeadlineNs) {
        std::snprintf(errors.message, sizeof errors.message, "takes too long to decode");
        std::longjmp(errors.jump, 1);
    }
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
    info.progress = &errors.progress;  // the creation cleared it
    // The memory manager reads its limit when a virtual array (the
    // coefficients of a progressive picture) is made; without backing
    // store, past the limit is an error.
    info.mem->max_memory_to_use = errors.memoryBytes;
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
    const DecodeLimits& limits = options.limits;
    errors.maxScans = limits.jpegMaxScans;
    errors.memoryBytes = static_cast<long>(
        std::min<std::size_t>(limits.jpegMemoryBytes, std::numeric_limits<long>::max()));
    errors.cpuDeadlineNs = threadCpuNs() + std::chrono::nanoseconds(limits.jpegCpuTime).count();
    errors.progress.progress_monitor = checkProgress;
    DecodedPicture result;
    const bool read = readJpeg(info, errors, data, options, result.image);
    const bool cmyk = isCmyk(info);
    const bool adobe = info.saw_Adobe_marker != 0;
    jpeg_destroy_decompress(&info);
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
// message, so no libpng error path of ours can end the process. It has no
// hole like progressive JPEG's: it inflates only as many rows as the picture
// has, which the pixel bound below caps before anything is allocated, and
// libpng's built-in limits (8 MB per ancillary chunk, 1000 chunks kept) hold
// for it as for any reader.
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

}  // namespace

DecodedPicture decodePictureData(std::span<const std::uint8_t> data, const DecodeOptions& options) {
    if (data.empty()) return failure("empty file");
    if (startsWith(data, kJpegMagic)) return decodeJpeg(data, options);
    if (startsWith(data, kPngMagic)) return decodePng(data, options);
    return failure("not a JPEG or PNG picture");
}

DecodedPicture decodePicture(const std::string& path, PictureSource source,
                             const DecodeOptions& options) {
    PictureFile file = PictureFile::open(path, source);
    std::vector<std::uint8_t> content;
    if (file.error() != ErrorCode::kSuccess || !file.readAll(content, kMaxFileBytes)) {
        return failure(file.reason());
    }
    return decodePictureData(content, options);
}

}  // namespace quillora::desktop
