// What one slideshow turn costs in a folder of 20,000 pictures: shuffled,
// against the same turn in name order, which only lists the folder and
// takes the next name. A shuffled turn should cost little more than that
// listing, however large the folder.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "desktop/wallpaper/slideshow.h"

namespace {

constexpr int kPictures = 20'000;

// The folder, made once for the whole run; the files hold one byte each, as
// the slideshow only lists them.
class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillora-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : "";
        for (int i = 0; !path_.empty() && i < kPictures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/picture-%05d.jpg", i);
            std::ofstream(path_ + name).put('\0');
        }
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

const BenchFolder& folder() {
    static const BenchFolder instance;
    return instance;
}

void turns(benchmark::State& state, bool shuffle) {
    if (folder().path().empty()) {
        state.SkipWithError("the folder could not be made");
        return;
    }
    quillora::desktop::Slideshow slideshow(1);
    slideshow.configure({folder().path(), shuffle, 60'000});
    for (auto _ : state) benchmark::DoNotOptimize(slideshow.next());
}

void BM_SlideshowShuffledTurnOf20000(benchmark::State& state) { turns(state, true); }
BENCHMARK(BM_SlideshowShuffledTurnOf20000)->Unit(benchmark::kMillisecond);

void BM_BaselineSlideshowNameOrderTurnOf20000(benchmark::State& state) { turns(state, false); }
BENCHMARK(BM_BaselineSlideshowNameOrderTurnOf20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
