// What the settings endpoints cost on the themes worker: a screensaver
// playlist of 1,000 assets (delete the old links, 1,000 hard links, the
// script) and a GET of the power settings (the route table built per request,
// three reads of the power scheme, the power supplies).
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "browser/settings/platform_system_settings.h"
#include "browser/settings/settings_endpoints.h"
#include "tests/browser/settings/themes_request.h"

namespace {

using namespace quillora;
namespace fs = std::filesystem;

constexpr int kAssets = 1000;

// A data folder and registry folder of the benchmark's own, with the assets
// in the file store. One for the whole run, on the benchmark's thread.
class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "quillora-bench-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data()) ? pattern : "";
        ::setenv("QUILLORA_REGISTRY_DIR", (root_ + "/registry").c_str(), 1);
        folder_ = std::make_unique<DataFolder>(root_);
        fs::create_directories(folder_->fileStoreFolder() + "/art");
        playlist_ = "[";
        for (int i = 0; i < kAssets; ++i) {
            const std::string name = "art/image" + std::to_string(i) + ".jpg";
            std::ofstream(folder_->fileStoreFolder() + "/" + name) << "jpeg bytes";
            playlist_ += (i ? ", \"" : "\"") + name + "\"";
        }
        playlist_ += "]";
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    int send(const std::string& method, const std::string& path, const std::string& body) {
        return testing::askThemes(
                   [this] { return std::make_unique<PlatformSystemSettings>(*folder_); }, method,
                   path, body)
            .status;
    }
    const std::string& playlist() const { return playlist_; }
    const DataFolder& folder() const { return *folder_; }

  private:
    std::string root_;
    std::unique_ptr<DataFolder> folder_;
    std::string playlist_;
};

BenchFolder& benchFolder() {
    static BenchFolder folder;
    return folder;
}

void BM_ScreensaverPlaylistOf1000Assets(benchmark::State& state) {
    auto& folder = benchFolder();
    for (auto _ : state) {
        if (folder.send("POST", "/screensaver/playlist", folder.playlist()) != 200) {
            state.SkipWithError("the playlist was refused");
            break;
        }
    }
}
BENCHMARK(BM_ScreensaverPlaylistOf1000Assets)->Unit(benchmark::kMillisecond);

// The yardstick: the same 1,000 hard links made and removed directly.
void BM_BaselineLink1000Files(benchmark::State& state) {
    auto& folder = benchFolder();
    const fs::path store = folder.folder().fileStoreFolder();
    const fs::path links = fs::path(folder.folder().fileStoreFolder()).parent_path() / "baseline";
    for (auto _ : state) {
        fs::remove_all(links);
        fs::create_directories(links);
        std::error_code error;
        for (int i = 0; i < kAssets && !error; ++i) {
            const std::string name = "image" + std::to_string(i) + ".jpg";
            fs::create_hard_link(store / "art" / name, links / name, error);
        }
        if (error) {
            state.SkipWithError("could not link");
            break;
        }
    }
}
BENCHMARK(BM_BaselineLink1000Files)->Unit(benchmark::kMillisecond);

void BM_GetPowerSettings(benchmark::State& state) {
    auto& folder = benchFolder();
    for (auto _ : state) {
        if (folder.send("GET", "/powersettings/settings", "") != 200) {
            state.SkipWithError("the power settings did not answer");
            break;
        }
    }
}
BENCHMARK(BM_GetPowerSettings)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
