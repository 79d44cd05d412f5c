// Decodes a wallpaper picture file, JPEG (libjpeg-turbo) or PNG (libpng),
// chosen by the file's first bytes rather than its name. A damaged, cut or
// foreign file gives an error value and a short reason for the log line; the
// libraries' own error paths (which would end the process or print to
// stderr) never run.
//
// Pure functions without shared state: any thread, any number at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/error_code.h"
#include "desktop/image/image.h"
#include "desktop/model/wallpaper.h"

namespace quillora::desktop {

// How much one decode may take. The service decodes on the thread that also
// answers the screensaver and the lock, so a file built to be expensive (a
// small JPEG whose header claims a huge progressive picture, or one scan
// repeated thousands of times) is refused rather than waited for.
struct DecodeLimits {
    // What libjpeg may hold besides the picture itself: a progressive JPEG
    // keeps every coefficient of the whole picture, whatever the scale it is
    // decoded at. 256 MiB holds an 89-megapixel photograph.
    std::size_t jpegMemoryBytes = std::size_t{256} << 20;
    // Photographs and the web use up to a dozen or two.
    int jpegMaxScans = 100;
    // CPU time of this thread, so a busy machine does not refuse a good
    // picture; an 8K photograph takes a fraction of it.
    std::chrono::milliseconds jpegCpuTime{3000};
};

struct DecodeOptions {
    // The size the decoded picture must keep on each side: that of the
    // largest area it is scaled into (per side over the monitors, or the
    // box around them for a span); 0 when it is drawn unscaled (centred,
    // tiled). Fit, Fill and Stretch of a picture that large only shrink it.
    // A JPEG at least twice as large on both sides is decoded at a half, a
    // quarter or an eighth of its size, many times faster than the whole.
    int minWidth = 0;
    int minHeight = 0;
    // What shows through transparent PNG pixels.
    Rgb background;
    DecodeLimits limits{};
};

struct DecodedPicture {
    // kSuccess, or kFileNotOpened whatever the cause: missing, unreadable,
    // not a regular file, not a JPEG or PNG picture, truncated, corrupt,
    // too large, past a limit.
    ErrorCode error = ErrorCode::kSuccess;
    // Empty on success; else why, in a few words ("truncated", "No such
    // file or directory", the library's own message).
    std::string reason;
    Image image;
};

// Reads and decodes the file at `path`, opened as desktop/image/picture_file.h
// says for a path from `source`.
[[nodiscard]] DecodedPicture decodePicture(const std::string& path, PictureSource source,
                                           const DecodeOptions& options);

// Decodes a picture already in memory (what decodePicture does once the file
// is read); for fuzzing and tests.
[[nodiscard]] DecodedPicture decodePictureData(std::span<const std::uint8_t> data,
                                               const DecodeOptions& options);

}  // namespace quillora::desktop
