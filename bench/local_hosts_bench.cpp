// The local hosts through the whole resource-handler path of the in-memory
// driver: a 20 MB file, a 1 MiB range of it, and a small themes request whose
// route table is built anew, as for every request. A plain copy of 20 MB is
// the yardstick for the file path.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "browser/local/local_host_factories.h"
#include "runtime/testing/in_memory_driver.h"

namespace quillora {
namespace {

constexpr std::size_t kLargeFile = 20 * 1000 * 1000;
constexpr std::size_t kRange = 1024 * 1024;

// An endpoint that answers a small JSON text, as a settings read does.
class SmallAnswerRoute : public RouteHandler {
  public:
    explicit SmallAnswerRoute(std::string pattern) : pattern_(std::move(pattern)) {}
    std::string pattern() const override { return pattern_; }
    std::string methods() const override { return "PUT,GET"; }
    int handle(const LocalRequest&, LocalResponse& response) override {
        setBodyText(response, "{\"screensaver_timeout\": 600}");
        return 200;
    }

  private:
    std::string pattern_;
};

ThemesSetup eightRoutes() {
    return [](RouteTable& table) {
        for (const char* pattern :
             {R"(\/screensaver\/activation)", R"(\/screensaver\/playlist)",
              R"(\/wallpaper\/playlist)", R"(\/wallpaper\/settings)", R"(\/assistant\/settings)",
              R"(\/assistant\/launch)", R"(\/screensaver\/settings\/?(.*)?)",
              R"(\/powersettings\/settings\/?(.*)?)"}) {
            table.add(std::make_unique<SmallAnswerRoute>(pattern));
        }
        return std::make_shared<int>(0);
    };
}

// A data folder of the benchmark's own with one large file in the store.
class Setting {
  public:
    Setting() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillora-bench-XXXXXX");
        folder_ = mkdtemp(pattern.data());
        setenv("XDG_DATA_HOME", folder_.c_str(), 1);
        const auto store = folder_ / "RirUzuzezUrizi/filesystem";
        std::filesystem::create_directories(store);
        std::string content(kLargeFile, '\0');
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31);
        std::ofstream(store / "large.mp4", std::ios::binary) << content;
        // The requests come from the application's own page.
        const std::string page = "http://content.test/v2/latest/index.html";
        registerLocalHostFactories(registry_, {eightRoutes(), {}, AppPages(page, "")});
        driver_ = std::make_unique<runtime::InMemoryDriver>(
            registry_,
            runtime::InMemoryDriver::Options{.readBufferSize = 64 * 1024, .frameUrl = page});
    }
    ~Setting() {
        driver_.reset();
        std::filesystem::remove_all(folder_);
    }

    runtime::InMemoryDriver& driver() { return *driver_; }

  private:
    std::filesystem::path folder_;
    runtime::SchemeHandlerRegistry registry_;
    std::unique_ptr<runtime::InMemoryDriver> driver_;
};

Setting& setting() {
    static Setting instance;
    return instance;
}

void expect(benchmark::State& state, const runtime::DriverReply& reply, int status,
            std::size_t size) {
    if (reply.status != status || reply.body.size() != size) {
        state.SkipWithError("unexpected answer");
    }
}

void BM_FilesystemGet20MB(benchmark::State& state) {
    auto& driver = setting().driver();
    for (auto _ : state) {
        const auto reply = driver.fetch("GET", "http://filesystem/large.mp4");
        expect(state, reply, 200, kLargeFile);
        benchmark::DoNotOptimize(reply.body.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kLargeFile));
}
BENCHMARK(BM_FilesystemGet20MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilesystemRange1MiB(benchmark::State& state) {
    auto& driver = setting().driver();
    const runtime::HeaderMap range{
        {"Range", "bytes=4194304-" + std::to_string(4194304 + kRange - 1)}};
    for (auto _ : state) {
        const auto reply = driver.fetch("GET", "http://filesystem/large.mp4", range);
        expect(state, reply, 206, kRange);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kRange));
}
BENCHMARK(BM_FilesystemRange1MiB)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ThemesSmallRequest(benchmark::State& state) {
    auto& driver = setting().driver();
    for (auto _ : state) {
        const auto reply =
            driver.fetch("GET", "http://themes/screensaver/settings/screensaver-timeout");
        expect(state, reply, 200, 28);
    }
}
BENCHMARK(BM_ThemesSmallRequest)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The yardstick: one plain copy of as many bytes into a fresh buffer.
void BM_Memcpy20MB(benchmark::State& state) {
    const std::vector<std::uint8_t> source(kLargeFile, 7);
    for (auto _ : state) {
        std::vector<std::uint8_t> target(kLargeFile);
        std::memcpy(target.data(), source.data(), kLargeFile);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kLargeFile));
}
BENCHMARK(BM_Memcpy20MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quillora

BENCHMARK_MAIN();
