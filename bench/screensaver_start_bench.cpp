// From the end of the user's idle period to the player's first frame on both
// monitors of the two-monitor dummy Xorg, with the screensaver started by
// the real quillora-desktop (the idle time from the SYNC extension), and in
// the same run by the baseline: the X server's own screen-saver timeout and
// its "on" event, as a session's lock helper would use them
// (bench/idle_event_starter.cpp). Both start the same launcher, which runs
// the real `Quillora /s`.
//
// Each iteration gives one key at t0 (when the X server took it, from its
// idle time) and waits; the idle period ends at t0 + the timeout, and the
// figure is the time from there to the frames. A key then ends the player,
// and keys keep coming until it is gone, so no idle period ends between
// iterations.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bench/player_frames.h"
#include "common/data_folder.h"
#include "platform/registry_values.h"
#include "platform/screensaver_parameters.h"
#include "tests/support/background_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

// Last: Xlib's macros (None, Status) clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace {

using namespace quillora::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The smallest timeout the settings take that leaves the player's start-up
// (about a second) well inside an iteration.
constexpr std::chrono::seconds kIdleTimeout{2};

// The player's process id is the launcher's, as it execs.
constexpr const char* kLauncherScript =
    "#!/bin/sh\n"
    "echo $$ > \"$0.pid\"\n"
    "exec " QUILLORA_PROGRAM " \"$@\"\n";

// One display, hive and data folder for the whole run, set in this process's
// environment so the service, the baseline and the player all share them.
struct Stage {
    XServer x{XServer::Layout::TwoMonitors};
    TempFolder home;
    ScopedEnv registry{"QUILLORA_REGISTRY_DIR", home / "registry"};
    ScopedEnv data{"XDG_DATA_HOME", home / "data"};
    ScopedEnv runtime{"XDG_RUNTIME_DIR", home.path()};
    ScopedEnv homeFolder{"HOME", home.path()};
    ScopedEnv backEnd{"QUILLORA_DESKTOP", "none"};
    quillora::bench::PlayerFrames frames{home / "data"};
    std::string launcher = home / "launcher.sh";
    std::unique_ptr<Display, int (*)(Display*)> connection{XOpenDisplay(nullptr), XCloseDisplay};
    bool ready = false;

    Stage() {
        writeFile(launcher, kLauncherScript);
        std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
        int eventBase = 0, errorBase = 0;
        ready = x.running() && connection &&
                XScreenSaverQueryExtension(connection.get(), &eventBase, &errorBase) &&
                writeDesktopValue("SCRNSAVE.EXE", launcher) &&
                quillora::platform::setScreenSaveTimeout(
                    static_cast<std::uint32_t>(kIdleTimeout.count()), 3) ==
                    quillora::platform::kErrorSuccess &&
                writeDesktopValue("ScreenSaveActive", "1");
    }

    static bool writeDesktopValue(std::string_view name, const std::string& text) {
        return quillora::platform::writeStringValue(quillora::platform::RegistryHive::CurrentUser,
                                                    "Control Panel\\Desktop", name,
                                                    text) == quillora::platform::kErrorSuccess;
    }

    // A key; when the server took it as the last input, on the steady clock
    // and on the wall clock (for file times). Asking the server's idle time
    // leaves out how long xdotool took to start and end.
    std::pair<Clock::time_point, std::chrono::system_clock::time_point> key() const {
        x.run("xdotool key shift");
        XScreenSaverInfo info{};
        XScreenSaverQueryInfo(connection.get(), DefaultRootWindow(connection.get()), &info);
        const std::chrono::milliseconds idle(info.idle);
        return {Clock::now() - idle, std::chrono::system_clock::now() - idle};
    }

    // How often the service's log says `text`; the log lives as long as the
    // run, over every service started in it.
    std::size_t serviceLogCount(const std::string& text) const {
        const std::string log = readFile(home / "data/" + std::string(quillora::kDataFolderName) +
                                         "/Logs/quillora-desktop.log");
        std::size_t count = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            ++count;
        }
        return count;
    }
};

Stage& stage() {
    static Stage instance;
    return instance;
}

bool running(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// The player the launcher started since the pid file was removed; 0 if none.
pid_t launchedPlayer() {
    const std::string text = readFile(stage().launcher + ".pid");
    return text.empty() ? 0 : static_cast<pid_t>(std::atol(text.c_str()));
}

// Ends the player with keys, a key every half second, so no idle period
// ends meanwhile; false when it is still there after 30 s.
bool endPlayer() {
    Stage& s = stage();
    const pid_t player = launchedPlayer();
    const auto deadline = Clock::now() + 30s;
    do {
        s.key();
        if (player == 0 || eventually([&] { return !running(player); }, 500ms)) return true;
    } while (Clock::now() < deadline);
    return false;
}

// When the launcher ran, from its pid file, on the wall clock.
std::optional<std::chrono::system_clock::time_point> launched() {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(stage().launcher + ".pid", error);
    if (error) return std::nullopt;
    return std::chrono::file_clock::to_sys(written);
}

// One started player per iteration, by whatever the benchmark set up; the
// time from the end of the idle period to the frames, and as a counter the
// part of it until the launcher ran.
void timeIdleStarts(benchmark::State& state, const std::function<bool()>& starterAlive) {
    Stage& s = stage();
    std::chrono::duration<double, std::milli> launching{};
    for (auto _ : state) {
        std::filesystem::remove(s.launcher + ".pid");
        s.frames.forget();
        const auto [keyAt, keyWallAt] = s.key();
        const auto idleEnd = keyAt + kIdleTimeout;
        std::this_thread::sleep_until(idleEnd - 100ms);
        if (s.frames.anyReported() || std::filesystem::exists(s.launcher + ".pid")) {
            state.SkipWithError("the player started before the idle period ended");
            break;
        }
        if (!s.frames.waitForBothMonitors()) {
            state.SkipWithError(starterAlive() ? "no first frame on both monitors within 60 s"
                                               : "the starter ended");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - idleEnd).count());
        if (const auto at = launched()) launching += *at - (keyWallAt + kIdleTimeout);
        if (!endPlayer()) {
            state.SkipWithError("the player did not end at the keys");
            break;
        }
    }
    state.counters["launch_ms"] =
        benchmark::Counter(launching.count(), benchmark::Counter::kAvgIterations);
}

// One untimed start of the player, before the first benchmark: the first
// start of a run makes the browser's profile and fills the caches, and would
// weigh on whichever benchmark came first.
bool warmUp() {
    static const bool warm = [] {
        Stage& s = stage();
        if (!s.ready) return false;
        s.frames.forget();
        BackgroundProcess player(s.launcher, {"/s"}, {}, s.home / "warm-up.err");
        const bool shown = s.frames.waitForBothMonitors();
        s.key();
        return player.waitForExit(30s).has_value() && shown;
    }();
    return warm;
}

void BM_QuilloraDesktopScreensaverStart(benchmark::State& state) {
    Stage& s = stage();
    if (!warmUp()) {
        state.SkipWithError("no display, or the hive could not be written, or no player");
        return;
    }
    const std::string ready = "after " + std::to_string(kIdleTimeout.count()) + " s idle";
    const std::size_t before = s.serviceLogCount(ready);
    BackgroundProcess service(QUILLORA_DESKTOP_PROGRAM, {"--verbose"}, {}, s.home / "desktop.err");
    if (!eventually([&] { return s.serviceLogCount(ready) > before; })) {
        state.SkipWithError("quillora-desktop did not take the screensaver settings");
        return;
    }
    timeIdleStarts(state, [&] { return !service.waitForExit(0ms); });
    // A start that the end of the run left behind must not reach the next.
    service.kill();
    endPlayer();
}

void BM_BaselineServerIdleEventStart(benchmark::State& state) {
    Stage& s = stage();
    if (!warmUp()) {
        state.SkipWithError("no display, or the hive could not be written, or no player");
        return;
    }
    BackgroundProcess starter(IDLE_EVENT_STARTER,
                              {std::to_string(kIdleTimeout.count()), s.launcher, "/s"}, {},
                              s.home / "starter.err");
    if (starter.readLine() != "ready") {
        const std::string error = "idle_event_starter: " + readFile(s.home / "starter.err");
        state.SkipWithError(error.c_str());
        return;
    }
    timeIdleStarts(state, [&] { return !starter.waitForExit(0ms); });
    starter.kill();
    endPlayer();
}

BENCHMARK(BM_QuilloraDesktopScreensaverStart)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineServerIdleEventStart)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Ours and the baseline take turns, repetition by repetition, in random
// order: the player's start-up varies by several per cent with the load of
// the machine, more than the difference measured, and a run of one after a
// run of the other would measure the drift. A flag given on the command
// line still wins.
int main(int argc, char** argv) {
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments{argv[0], interleave.data()};
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
