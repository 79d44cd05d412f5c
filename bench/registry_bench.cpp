// What one registry call costs on a hive of realistic size: 1,000 values in
// the settings key. A read of an unchanged hive should cost a stat() and a
// lookup; a write re-reads nothing it wrote itself, but rewrites and syncs
// the whole file.
#include <stdlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "common/registry.h"

namespace {

using quillora::RegistryHive;

constexpr std::string_view kKey = "SOFTWARE\\Orvane Games\\RirUzuzezUrizi\\UserDefaults";
constexpr int kValues = 1000;

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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
                                                       "C:\\Users\\someone\\setting " + name) ==
                             quillora::ErrorCode::kSuccess;
        }
    }
    ~BenchHive() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    bool ok() const { return ok_ && !folder_.empty(); }
    std::string file() const { return folder_ + "/HKEY_CURRENT_USER.reg"; }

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
        if (result != quillora::ErrorCode::kSuccess) return state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_WriteDwordInto1000Values);

// The yardsticks: what any store kept in this file pays at the least, reading
// it whole once, and replacing it safely (new file, fsync, rename).
void BM_BaselineReadHiveFile(benchmark::State& state) {
    if (!hive().ok()) return state.SkipWithError("could not fill the hive");
    for (auto _ : state) {
        std::string text = readWhole(hive().file());
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_BaselineReadHiveFile);

void BM_BaselineReplaceHiveFile(benchmark::State& state) {
    if (!hive().ok()) return state.SkipWithError("could not fill the hive");
    const std::string text = readWhole(hive().file());
    const std::string copy = hive().file() + ".baseline";
    for (auto _ : state) {
        const int fd = ::open((copy + ".new").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool written =
            fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!written || ::rename((copy + ".new").c_str(), copy.c_str()) != 0) {
            return state.SkipWithError("could not replace the copy");
        }
    }
}
BENCHMARK(BM_BaselineReplaceHiveFile);

}  // namespace

BENCHMARK_MAIN();
