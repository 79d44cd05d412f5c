// What one registry call costs on a hive of realistic size: 1,000 values in
// the settings key. A read of an unchanged hive should cost a stat() and a
// lookup; a write re-reads nothing it wrote itself, but rewrites and syncs
// the whole file.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "common/registry.h"

namespace {

using quillora::RegistryHive;

constexpr std::string_view kKey = "SOFTWARE\\Orvane Games\\RirUzuzezUrizi\\UserDefaults";
constexpr int kValues = 1000;

// A registry folder of the benchmark's own, filled once. One instance for the
// whole run, made and used on the benchmark's thread.
class BenchHive {
  public:
    BenchHive() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quillora-bench-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data()) ? pattern : "";
        ::setenv("QUILLORA_REGISTRY_DIR", folder_.c_str(), 1);
        for (int i = 0; i < kValues; ++i) {
            const std::string name = "Value" + std::to_string(i);
            ok_ = ok_ && quillora::writeRegistryString(RegistryHive::CurrentUser, kKey, name,
                                                       "C:\\Users\\someone\\setting " + name) == 0;
        }
    }
    ~BenchHive() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    bool ok() const { return ok_ && !folder_.empty(); }

  private:
    std::string folder_;
    bool ok_ = true;
};

BenchHive& hive() {
    static BenchHive instance;
    return instance;
}

void BM_ReadStringFrom1000Values(benchmark::State& state) {
    if (!hive().ok()) return state.SkipWithError("could not fill the hive");
    for (auto _ : state) {
        std::string text =
            quillora::readRegistryString(RegistryHive::CurrentUser, kKey, "Value500");
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ReadStringFrom1000Values);

void BM_WriteDwordInto1000Values(benchmark::State& state) {
    if (!hive().ok()) return state.SkipWithError("could not fill the hive");
    std::uint32_t number = 0;
    for (auto _ : state) {
        // A new number each time, so every write really replaces the file.
        const auto result =
            quillora::writeRegistryDword(RegistryHive::CurrentUser, kKey, "Counter", ++number);
        if (result != 0) return state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_WriteDwordInto1000Values);

}  // namespace

BENCHMARK_MAIN();
