// Fuzzes the wallpaper picture decoder with what a picture file can hold:
// whatever the bytes, decoding ends without a crash and answers either a
// picture or the reason it has none.
//
// What it checks beyond not crashing: a picture has as many pixels as its
// sides say, each 0x00RRGGBB; a failure has a reason and no picture; and a
// picture decoded again with a size hint (libjpeg's scaled decoding for
// JPEG) still decodes, no larger than the whole and at least as large as
// the hint asks, where the whole is. Each input is also decoded as the X11
// back end decodes for a Fill on a 1920 x 1080 monitor, which lets a huge
// JPEG through the pixel bound at an eighth of its size: the decoder's own
// bounds (memory, scans, CPU time) must then stop what would take too long,
// within the run's -timeout and -rss_limit_mb (fuzz/CMakeLists.txt).
//
// Input: the file's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "desktop/image/picture_decoder.h"

namespace {

using quillora::desktop::DecodedPicture;
using quillora::desktop::DecodeOptions;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void checkShape(const DecodedPicture& decoded) {
    if (decoded.error != quillora::ErrorCode::kSuccess) {
        check(decoded.error == quillora::ErrorCode::kFileNotOpened);
        check(!decoded.reason.empty() && decoded.image.pixels.empty());
        return;
    }
    const auto& image = decoded.image;
    check(decoded.reason.empty() && !image.empty());
    check(image.pixels.size() ==
          static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    check(std::all_of(image.pixels.begin(), image.pixels.end(),
                      [](std::uint32_t pixel) { return (pixel & 0xFF000000) == 0; }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const DecodedPicture whole =
        quillora::desktop::decodePictureData(bytes, {0, 0, {20, 40, 60}, {}});
    checkShape(whole);
    checkShape(quillora::desktop::decodePictureData(bytes, {1920, 1080, {20, 40, 60}, {}}));
    if (whole.error != quillora::ErrorCode::kSuccess) return 0;

    // A hint between the whole and an eighth of it, chosen by the input so
    // each reduction is tried.
    const int divisor = 1 + data[size - 1] % 12;
    const DecodeOptions hint{std::max(1, whole.image.width / divisor),
                             std::max(1, whole.image.height / divisor),
                             {20, 40, 60},
                             {}};
    const DecodedPicture scaled = quillora::desktop::decodePictureData(bytes, hint);
    checkShape(scaled);
    check(scaled.error == quillora::ErrorCode::kSuccess);
    check(scaled.image.width <= whole.image.width && scaled.image.height <= whole.image.height);
    check(scaled.image.width >= hint.minWidth && scaled.image.height >= hint.minHeight);
    return 0;
}
