// What a wallpaper change costs before it reaches the X server: a
// 3840 x 2160 JPEG decoded and composed for two 1024 x 768 monitors with
// Fill. Against the same work with the picture decoded at full size, which
// is what the size hint (libjpeg's scaled decoding) saves.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "desktop/image/canvas.h"
#include "desktop/image/picture_decoder.h"
#include "tests/desktop/image/test_pictures.h"

namespace {

using quillora::desktop::DecodedPicture;
using quillora::desktop::DecodeOptions;
using quillora::desktop::Image;
using quillora::desktop::Monitor;
using quillora::desktop::WallpaperStyle;

const std::vector<Monitor> kMonitors = {{"DUMMY0", 0, 0, 1024, 768},
                                        {"DUMMY1", 1024, 0, 1024, 768}};

// Smooth gradients with fine detail, so the file has a photograph's size
// rather than a flat picture's.
Image photographLike(int width, int height) {
    Image image{width, height,
                std::vector<std::uint32_t>(static_cast<std::size_t>(width * height))};
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245 + 12345;
            const auto red = static_cast<std::uint32_t>(x * 255 / width);
            const auto green = static_cast<std::uint32_t>(y * 255 / height);
            const std::uint32_t blue = (noise >> 16) & 0x3F;
            image.at(x, y) = red << 16 | green << 8 | (blue + ((x ^ y) & 0x7F));
        }
    }
    return image;
}

// The JPEG, written once for the whole run in a folder of its own.
class BenchPicture {
  public:
    BenchPicture() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillora-bench-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data()) ? pattern : "";
        ok_ = !folder_.empty() &&
              quillora::testing::writeJpeg(path(), photographLike(3840, 2160),
                                           quillora::testing::JpegKind::Colour, 90);
    }
    ~BenchPicture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    bool ok() const { return ok_; }
    std::string path() const { return folder_ + "/photograph.jpg"; }

  private:
    std::string folder_;
    bool ok_ = false;
};

const BenchPicture& picture() {
    static const BenchPicture instance;
    return instance;
}

void decodeAndCompose(benchmark::State& state, const DecodeOptions& options) {
    if (!picture().ok()) {
        state.SkipWithError("the JPEG could not be written");
        return;
    }
    for (auto _ : state) {
        const DecodedPicture decoded = quillora::desktop::decodePicture(
            picture().path(), quillora::desktop::PictureSource::Chosen, options);
        if (decoded.error != quillora::ErrorCode::kSuccess) {
            state.SkipWithError(decoded.reason.c_str());
            return;
        }
        const Image canvas = quillora::desktop::composeCanvas(
            2048, 768, kMonitors, decoded.image, WallpaperStyle::Fill, options.background);
        benchmark::DoNotOptimize(canvas.pixels.data());
    }
}

void BM_DecodeAndComposeFill4kForTwoMonitors(benchmark::State& state) {
    decodeAndCompose(state, {1024, 768, {}});
}
BENCHMARK(BM_DecodeAndComposeFill4kForTwoMonitors)->Unit(benchmark::kMillisecond);

void BM_BaselineFullSizeDecodeAndCompose(benchmark::State& state) {
    decodeAndCompose(state, {0, 0, {}});
}
BENCHMARK(BM_BaselineFullSizeDecodeAndCompose)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
