// The wallpaper from the hive to the screen, and the desktop service at rest:
// the real quillora-desktop (X11 back end) on the two-monitor dummy Xorg.
//
// A change is timed from the hive write of `Wallpaper` (a 3840 x 2160 JPEG,
// fill, written through the platform's own functions as the programs write
// it) to the root window showing it: `_XROOTPMAP_ID` names a new pixmap and
// the middle of each monitor has the picture's colour. The baseline is
// `xwallpaper --zoom` setting the same file, from its start to the same
// sight. Two pictures of different colours take turns, so every change is
// one.
//
// At rest: the service's resident memory (VmRSS, and the part of it that is
// mapped files, mostly shared libraries) and its wake-ups (the context
// switches of all its threads) over 60 s with nothing changing, once it
// showed the wallpaper; and the same with a screensaver set to start after
// ten minutes without input. QUILLORA_BENCH_IDLE_SECONDS shortens the wait for a
// quick look.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>
#include <poll.h>

// After gtest (through the picture helpers): Xlib defines None.
#include <X11/Xlib.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "bench/process_stats.h"
#include "common/data_folder.h"
#include "platform/registry_values.h"
#include "platform/screensaver_parameters.h"
#include "platform/wallpaper_parameters.h"
#include "tests/desktop/image/test_pictures.h"
#include "tests/desktop/x11/root_window_probe.h"
#include "tests/support/background_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

namespace {

using namespace quillora::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using quillora::bench::statusKiB;
using quillora::bench::wakeups;

// The middle of each monitor of the dummy Xorg (two 1024 x 768 side by side).
constexpr std::array<std::array<int, 2>, 2> kMonitorMiddles = {{{512, 384}, {1536, 384}}};
// Allows for JPEG and for the noise the pictures carry.
constexpr int kColourTolerance = 24;
constexpr auto kShowDeadline = 30s;

struct Picture {
    std::string path;
    std::uint32_t colour = 0;
};

// One colour with a little noise in every pixel, so the file is as large and
// as slow to decode as a picture with detail, yet every part of the screen
// reads back as that colour.
quillora::desktop::Image noisyPicture(int width, int height, std::uint32_t colour) {
    quillora::desktop::Image image = solidPicture(width, height, colour);
    std::uint32_t noise = colour;
    for (std::uint32_t& pixel : image.pixels) {
        noise = noise * 1103515245 + 12345;
        const std::uint32_t shift = (noise >> 16) & 0x0F;  // 0..15 in each channel
        pixel = (pixel & 0xF0F0F0) | shift << 16 | shift << 8 | shift;
    }
    return image;
}

std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The root window read back on a connection of its own. Property changes on
// the root wake it, so waiting does not load the X server while a setter
// works. "A new pixmap" is `_XROOTPMAP_ID` written anew, as its
// PropertyNotify says, not a new id: xwallpaper's pixmap often gets the id
// of the one before, each run being a new client in the slot the last one
// left.
class RootWatch {
  public:
    RootWatch() {
        if (!probe_.connected()) return;
        Display* display = probe_.display();
        rootPixmapId_ = XInternAtom(display, "_XROOTPMAP_ID", False);
        XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
        XSync(display, False);
    }

    bool connected() const { return probe_.connected(); }

    // Forgets what was published so far: call before starting a change.
    void expectChange() {
        XSync(probe_.display(), False);
        takeEvents();
        published_ = false;
    }

    // Until `_XROOTPMAP_ID` was written since expectChange() and every
    // monitor shows `colour`; false at the deadline, with what showed then
    // in seen().
    bool waitForShown(std::uint32_t colour) {
        const auto deadline = Clock::now() + kShowDeadline;
        for (;;) {
            seen_ = published_ ? "_XROOTPMAP_ID written" : "_XROOTPMAP_ID not written";
            if (published_) {
                if (probe_.pixmapProperty("_XROOTPMAP_ID") != 0 && monitorsShow(colour)) {
                    return true;
                }
                // Published; the window is cleared to it a moment later.
                if (Clock::now() >= deadline) return false;
                std::this_thread::sleep_for(1ms);
                takeEvents();
            } else if (!waitForEvents(deadline)) {
                return false;
            }
        }
    }

    const std::string& seen() const { return seen_; }

  private:
    bool monitorsShow(std::uint32_t colour) {
        for (const auto& [x, y] : kMonitorMiddles) {
            const std::uint32_t pixel = probe_.pixel(x, y);
            if (!colourNear(pixel, colour, kColourTolerance)) {
                char text[64];
                std::snprintf(text, sizeof text, ", #%06X at %d,%d for #%06X", pixel, x, y, colour);
                seen_ += text;
                return false;
            }
        }
        return true;
    }

    // Until an event comes; false at the deadline.
    bool waitForEvents(Clock::time_point deadline) {
        Display* display = probe_.display();
        while (XPending(display) == 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= 0ms) return false;
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            ::poll(&connection, 1, static_cast<int>(left.count()));
        }
        takeEvents();
        return true;
    }

    void takeEvents() {
        Display* display = probe_.display();
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == rootPixmapId_ &&
                event.xproperty.state == PropertyNewValue) {
                published_ = true;
            }
        }
    }

    RootWindowProbe probe_;
    Atom rootPixmapId_ = 0;
    bool published_ = false;
    std::string seen_;
};

// One display, hive and data folder for the whole run; DISPLAY and the
// folders are set in this process, so the service started from it and the
// hive writes made by it share them.
struct Stage {
    XServer x{XServer::Layout::TwoMonitors};
    TempFolder home;
    ScopedEnv registry{"QUILLORA_REGISTRY_DIR", home / "registry"};
    ScopedEnv data{"XDG_DATA_HOME", home / "data"};
    ScopedEnv runtime{"XDG_RUNTIME_DIR", home.path()};
    std::array<Picture, 2> pictures{{{home / "red.jpg", kRed}, {home / "blue.jpg", kBlue}}};
    RootWatch root;
    bool ready = false;

    Stage() {
        ready = x.running() && root.connected();
        for (const Picture& picture : pictures) {
            ready = ready && writeJpeg(picture.path, noisyPicture(3840, 2160, picture.colour),
                                       JpegKind::Colour, 90);
        }
        // Fill, as Windows stores it.
        ready = ready && writeDesktopValue("WallpaperStyle", "10") &&
                writeDesktopValue("TileWallpaper", "0");
    }

    static bool writeDesktopValue(std::string_view name, const std::string& text) {
        return quillora::platform::writeStringValue(quillora::platform::RegistryHive::CurrentUser,
                                                    "Control Panel\\Desktop", name,
                                                    text) == quillora::platform::kErrorSuccess;
    }
};

Stage& stage() {
    static Stage instance;
    return instance;
}

bool setWallpaper(const std::string& path) {
    return quillora::platform::setDeskWallpaper(wide(path),
                                                quillora::platform::kSpifUpdateIniFile) ==
           quillora::platform::kErrorSuccess;
}

std::unique_ptr<BackgroundProcess> startService() {
    return std::make_unique<BackgroundProcess>(
        QUILLORA_DESKTOP_PROGRAM, std::vector<std::string>{},
        std::map<std::string, std::optional<std::string>>{{"QUILLORA_DESKTOP", "x11"}},
        stage().home / "desktop.err");
}

// The service started with picture 0 in the hive, once that shows.
std::unique_ptr<BackgroundProcess> serviceShowingFirstPicture(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ready) {
        state.SkipWithError("no display, or the pictures or the hive could not be written");
        return nullptr;
    }
    s.root.expectChange();
    if (!setWallpaper(s.pictures[0].path)) {
        state.SkipWithError("the wallpaper could not be written to the hive");
        return nullptr;
    }
    auto service = startService();
    if (!s.root.waitForShown(s.pictures[0].colour)) {
        const std::string error =
            "quillora-desktop did not show the wallpaper it started with: " + s.root.seen();
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    return service;
}

// One change per iteration, the pictures taking turns from picture 1: timed
// from `begin(path)` to the root window showing that picture; `end()` then
// tidies up, untimed. Each answers false when it failed.
template <typename Begin, typename End>
void timeChanges(benchmark::State& state, Begin begin, End end) {
    Stage& s = stage();
    std::size_t next = 1;
    for (auto _ : state) {
        const Picture& picture = s.pictures[next];
        next = 1 - next;
        s.root.expectChange();
        const auto started = Clock::now();
        if (!begin(picture.path)) {
            state.SkipWithError("the change could not be started");
            break;
        }
        if (!s.root.waitForShown(picture.colour)) {
            const std::string error = "the picture did not show within 30 s: " + s.root.seen();
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        if (!end()) {
            state.SkipWithError("the change did not end well");
            break;
        }
    }
}

void BM_QuilloraDesktopWallpaperChange(benchmark::State& state) {
    const auto service = serviceShowingFirstPicture(state);
    if (!service) return;

    Clock::duration writing{};
    timeChanges(
        state,
        [&](const std::string& path) {
            const auto started = Clock::now();
            const bool written = setWallpaper(path);
            writing += Clock::now() - started;
            return written;
        },
        [&] { return !service->waitForExit(0ms); });
    state.counters["hive_write_ms"] =
        benchmark::Counter(std::chrono::duration<double, std::milli>(writing).count(),
                           benchmark::Counter::kAvgIterations);
    service->kill();
}

void BM_BaselineXwallpaperZoom(benchmark::State& state) {
    Stage& s = stage();
    std::unique_ptr<BackgroundProcess> setter;
    auto start = [&](const std::string& path) {
        setter = std::make_unique<BackgroundProcess>(
            "/usr/bin/xwallpaper", std::vector<std::string>{"--zoom", path},
            std::map<std::string, std::optional<std::string>>{}, s.home / "xwallpaper.err");
        return setter->started();
    };
    auto ended = [&] { return setter->waitForExit(kShowDeadline) == 0; };
    if (!s.ready) {
        state.SkipWithError("no display, or the pictures could not be written");
        return;
    }
    // Picture 0 first, untimed, as the service starts with it.
    s.root.expectChange();
    if (!start(s.pictures[0].path) || !s.root.waitForShown(s.pictures[0].colour) || !ended()) {
        const std::string error = "xwallpaper did not show the first picture: " + s.root.seen();
        state.SkipWithError(error.c_str());
        return;
    }
    timeChanges(state, start, ended);
}

std::string serviceLog() {
    return readFile(stage().home / "data/" + std::string(quillora::kDataFolderName) +
                    "/Logs/quillora-desktop.log");
}

// The service at rest, as above, with whatever the hive holds, once its log
// has `taken` (what it says when it took that).
void timeRest(benchmark::State& state, const std::string& taken = "") {
    const std::chrono::seconds rest = quillora::bench::restTime();
    for (auto _ : state) {
        const auto service = serviceShowingFirstPicture(state);
        if (!service) break;
        if (!eventually([&] { return serviceLog().find(taken) != std::string::npos; })) {
            const std::string error = "quillora-desktop's log never said: " + taken;
            state.SkipWithError(error.c_str());
            break;
        }
        // What follows the show (the old pixmap freed, the log line) is
        // part of the change, not of the rest.
        std::this_thread::sleep_for(1s);
        const long before = wakeups(service->pid());
        std::this_thread::sleep_for(rest);
        const long after = wakeups(service->pid());
        const long resident = statusKiB(service->pid(), "VmRSS");
        const long mapped = statusKiB(service->pid(), "RssFile");
        if (service->waitForExit(0ms)) {
            state.SkipWithError("quillora-desktop ended while at rest");
            break;
        }
        state.SetIterationTime(static_cast<double>(rest.count()));
        state.counters["wakeups"] = static_cast<double>(after - before);
        state.counters["rss_MiB"] = static_cast<double>(resident) / 1024.0;
        state.counters["rss_file_MiB"] = static_cast<double>(mapped) / 1024.0;
        service->kill();
    }
}

void BM_QuilloraDesktopIdle(benchmark::State& state) { timeRest(state); }

// Sets a screensaver (a script that would only note that it ran) for as
// long as it lives, and turns it off again.
class ScreensaverSet {
  public:
    explicit ScreensaverSet(std::chrono::seconds timeout) {
        const std::string program = stage().home / "screensaver.sh";
        writeFile(program, "#!/bin/sh\necho \"$@\" >> \"$0.starts\"\nexec sleep 600\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        set_ = Stage::writeDesktopValue("SCRNSAVE.EXE", program) &&
               quillora::platform::setScreenSaveTimeout(static_cast<std::uint32_t>(timeout.count()),
                                                        3) == quillora::platform::kErrorSuccess &&
               Stage::writeDesktopValue("ScreenSaveActive", "1");
    }
    ~ScreensaverSet() { static_cast<void>(Stage::writeDesktopValue("ScreenSaveActive", "0")); }
    ScreensaverSet(const ScreensaverSet&) = delete;
    ScreensaverSet& operator=(const ScreensaverSet&) = delete;

    bool set() const { return set_; }

  private:
    bool set_ = false;
};

// The same rest, waiting for a screensaver ten minutes away: its duty must
// wait on the X server's alarm, not count the time itself.
void BM_QuilloraDesktopIdleWithScreensaver(benchmark::State& state) {
    const ScreensaverSet screensaver(std::chrono::minutes(10));
    if (!screensaver.set()) {
        state.SkipWithError("the screensaver could not be written to the hive");
        return;
    }
    timeRest(state, "after 600 s idle");
}

BENCHMARK(BM_QuilloraDesktopWallpaperChange)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineXwallpaperZoom)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
// Once: a minute of nothing says all it can.
BENCHMARK(BM_QuilloraDesktopIdle)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_QuilloraDesktopIdleWithScreensaver)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
