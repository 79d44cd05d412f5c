// Start-up of the player against bare Chromium: the time from starting
// `Quillora /s` to the first frame of the player page on both monitors of a
// two-monitor display, and the same for Chromium in kiosk mode showing the
// same page (one kiosk browser per monitor, as kiosk mode fills one), in one
// run; and the peak resident memory of our own process (Chromium's not
// counted). A frame counts once the page's second animation frame reported
// and its window shows on the screen.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/player_frames.h"
#include "tests/support/background_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

namespace {

using namespace quillora::testing;
using Clock = std::chrono::steady_clock;

struct Stage {
    XServer x{XServer::Layout::TwoMonitors};
    TempFolder home;
    quillora::bench::PlayerFrames frames{home / "data"};
};

Stage& stage() {
    static Stage instance;
    return instance;
}

long peakKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return 0;
}

void BM_QuilloraPlayerStart(benchmark::State& state) {
    Stage& s = stage();
    long peak = 0;
    for (auto _ : state) {
        s.frames.forget();
        const auto begin = Clock::now();
        BackgroundProcess player(QUILLORA_PROGRAM, {"/s"},
                                 {{"XDG_DATA_HOME", s.home / "data"},
                                  {"QUILLORA_REGISTRY_DIR", s.home / "registry"},
                                  {"HOME", s.home.path()}},
                                 s.home / "quillora.err");
        s.frames.waitForBothMonitors();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        s.x.run("xdotool key shift");
        // Peak so far, read just before the process goes.
        for (int i = 0; i < 100 && !player.waitForExit(std::chrono::milliseconds(20)); ++i) {
            peak = std::max(peak, peakKiB(player.pid()));
        }
        player.waitForExit(std::chrono::seconds(30));
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(peak) / 1024.0;
}

void BM_ChromiumKioskStart(benchmark::State& state) {
    Stage& s = stage();
    for (auto _ : state) {
        s.frames.forget();
        std::filesystem::remove_all(s.home / "kiosk");
        const auto begin = Clock::now();
        std::vector<std::unique_ptr<BackgroundProcess>> kiosks;
        for (int monitor = 0; monitor < 2; ++monitor) {
            std::vector<std::string> argv{
                "--kiosk",
                "--no-first-run",
                "--disable-background-networking",
                "--no-default-browser-check",
                "--password-store=basic",
                "--user-data-dir=" + s.home / ("kiosk/" + std::to_string(monitor)),
                "--window-position=" + std::to_string(monitor * 1024) + ",0",
                "--window-size=1024,768"};
            if (geteuid() == 0) argv.push_back("--no-sandbox");
            argv.push_back("file://" + s.frames.page() + "?id=" + std::to_string(monitor));
            kiosks.push_back(std::make_unique<BackgroundProcess>(
                "/usr/bin/chromium", argv, std::map<std::string, std::optional<std::string>>{},
                s.home / "chromium.err"));
        }
        s.frames.waitForBothMonitors();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        for (auto& kiosk : kiosks) kiosk->kill();
    }
}

BENCHMARK(BM_QuilloraPlayerStart)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChromiumKioskStart)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
