// Memory of the whole program against bare Chromium: the proportional set
// sizes (Pss) of a process and every process below it, summed, 10 s after
// the page showed; Chromium's zygotes, GPU, utility and renderer processes
// are all below the process started.
//
// - The player (`Quillora /s`, the demo player app) on the two-monitor
//   display, 10 s after its first frame on both monitors, against two bare
//   kiosk Chromiums (one per monitor, each with a profile of its own) showing
//   the same page.
// - The configurator (`Quillora`, the demo configurator page on a loopback
//   content server) 10 s after its page loaded its art, against one bare
//   Chromium app window on the same page.
//
// Proportional sizes share each page among the processes that map it, so the
// sum counts shared libraries and shared memory once for the tree only while
// no other program maps them: any other Chromium on the machine (someone's
// tests) lowers it. The second figure, every resident page of the tree once
// (physical frames from the page maps, readable by root), is what the sum is
// when the tree runs alone, and others do not move it.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <unordered_set>
#include <vector>

#include "bench/player_frames.h"
#include "bench/process_stats.h"
#include "tests/support/background_process.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

namespace {

using namespace quillora::testing;
using Environment = std::map<std::string, std::optional<std::string>>;

constexpr auto kSettle = std::chrono::seconds(10);
constexpr const char* kChromium = "/usr/bin/chromium";

// The parent of every running process: pid -> ppid.
std::map<int, int> parents() {
    std::map<int, int> result;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (!proc) return result;
    while (const dirent* entry = readdir(proc.get())) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The name in parentheses may hold spaces: the fields after it count.
        const auto close = line.rfind(')');
        if (close == std::string::npos || close + 2 > line.size()) continue;
        std::istringstream fields(line.substr(close + 2));
        char state = 0;
        int ppid = 0;
        if (fields >> state >> ppid) result[pid] = ppid;
    }
    return result;
}

// `root` and every process below it.
std::set<int> tree(int root) {
    const auto parent = parents();
    std::set<int> found{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, ppid] : parent) {
            if (found.contains(ppid) && found.insert(pid).second) grew = true;
        }
    }
    return found;
}

// The physical frames of the resident pages of `pid`, added to `frames`:
// the mappings that hold any (smaps' Rss), looked up in its page map (which
// shows frame numbers to root only; none are added otherwise).
void addFrames(int pid, std::unordered_set<std::uint64_t>& frames) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream smaps(proc + "/smaps");
    const int pagemap = ::open((proc + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
    if (pagemap < 0) return;
    constexpr std::uint64_t kPage = 4096, kPresent = 1ull << 63, kFrame = (1ull << 55) - 1;
    std::uint64_t start = 0, end = 0;
    std::vector<std::uint64_t> entries;
    for (std::string line; std::getline(smaps, line);) {
        if (std::sscanf(line.c_str(), "%" SCNx64 "-%" SCNx64, &start, &end) == 2 &&
            line.find(' ') < line.find(':')) {
            continue;  // a mapping's head line: its Rss follows
        }
        if (!line.starts_with("Rss:") || std::stol(line.substr(4)) == 0) continue;
        entries.resize((end - start) / kPage);
        const auto bytes = static_cast<std::streamsize>(entries.size() * sizeof(std::uint64_t));
        if (::pread(pagemap, entries.data(), static_cast<std::size_t>(bytes),
                    static_cast<off_t>(start / kPage * sizeof(std::uint64_t))) != bytes) {
            continue;
        }
        for (std::uint64_t entry : entries) {
            if ((entry & kPresent) != 0 && (entry & kFrame) != 0) frames.insert(entry & kFrame);
        }
    }
    ::close(pagemap);
}

struct TreeMemory {
    double pssMiB = 0;  // the proportional set sizes summed
    double ownMiB = 0;  // every resident page of the tree once
    int processes = 0;
};

// What a process is: Chromium's --type switch (Chromium rewrites its
// helpers' command lines into one line), or its program's name.
std::string kind(int pid) {
    std::string commandLine = readFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
    if (const auto type = commandLine.find("--type="); type != std::string::npos) {
        const auto end = commandLine.find(' ', type);
        return commandLine.substr(type + 7, end == std::string::npos ? end : end - type - 7);
    }
    return std::filesystem::path(commandLine.substr(0, commandLine.find(' '))).filename();
}

// Sums the trees; each process's share goes to standard error, which
// bench/run leaves out of its output.
TreeMemory treeMemory(const std::vector<int>& roots) {
    TreeMemory memory;
    long kib = 0;
    std::unordered_set<std::uint64_t> frames;
    for (int root : roots) {
        for (int pid : tree(root)) {
            const long own = quillora::bench::rollupKiB(pid, "Pss");
            const long dirty = quillora::bench::rollupKiB(pid, "Private_Dirty");
            std::fprintf(stderr, "  %7d %-16s Pss %6.1f MiB, private dirty %6.1f MiB\n", pid,
                         kind(pid).c_str(), static_cast<double>(own) / 1024.0,
                         static_cast<double>(dirty) / 1024.0);
            kib += own;
            addFrames(pid, frames);
            ++memory.processes;
        }
    }
    memory.pssMiB = static_cast<double>(kib) / 1024.0;
    memory.ownMiB = static_cast<double>(frames.size()) * 4096.0 / 1048576.0;
    std::fprintf(stderr, "  Pss %.1f MiB, the tree's pages once %.1f MiB\n", memory.pssMiB,
                 memory.ownMiB);
    return memory;
}

bool running(int pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

// Ends what is left of the trees (the programs' helpers end with their
// browser process) and waits until none of them runs, so the next run's
// figures share no page with this one's.
void endTrees(std::vector<std::unique_ptr<BackgroundProcess>>& roots) {
    std::set<int> all;
    for (const auto& root : roots) {
        const auto below = tree(root->pid());
        all.insert(below.begin(), below.end());
    }
    for (auto& root : roots) root->kill();
    roots.clear();
    (void)eventually(
        [&] {
            for (int pid : all) {
                if (running(pid)) return false;
            }
            return true;
        },
        std::chrono::seconds(20));
}

void report(benchmark::State& state, const TreeMemory& memory) {
    state.counters["pss_MiB"] = memory.pssMiB;
    state.counters["own_MiB"] = memory.ownMiB;
    state.counters["processes"] = memory.processes;
}

std::vector<int> pids(const std::vector<std::unique_ptr<BackgroundProcess>>& processes) {
    std::vector<int> result;
    for (const auto& process : processes) result.push_back(process->pid());
    return result;
}

std::vector<std::string> bareChromiumSwitches(const std::string& userDataDir) {
    std::vector<std::string> argv{"--no-first-run", "--disable-background-networking",
                                  "--no-default-browser-check", "--password-store=basic",
                                  "--user-data-dir=" + userDataDir};
    if (geteuid() == 0) argv.push_back("--no-sandbox");
    return argv;
}

struct Stage {
    XServer x{XServer::Layout::TwoMonitors};
    TempFolder home;
    quillora::bench::PlayerFrames frames{home / "data"};
    HttpServer content;

    Stage() {
        std::filesystem::create_directories(home / "run");
        std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
        frames.useDemoPlayer(QUILLORA_DEMO_FOLDER "/player");
        const std::filesystem::path site = QUILLORA_DEMO_FOLDER "/site";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(site)) {
            if (!entry.is_regular_file()) continue;
            const std::string path = "/" + entry.path().lexically_relative(site).string();
            const auto type = entry.path().extension();
            content.route(path, 200, readFile(entry.path()),
                          type == ".html"  ? "text/html"
                          : type == ".js"  ? "text/javascript"
                          : type == ".css" ? "text/css"
                                           : "image/jpeg");
        }
    }

    Environment quillora() const {
        return {{"XDG_DATA_HOME", home / "data"},
                {"XDG_CONFIG_HOME", home / "config"},
                {"QUILLORA_REGISTRY_DIR", home / "registry"},
                {"QUILLORA_CONTENT_SERVER", content.origin()},
                {"XDG_RUNTIME_DIR", home / "run"},
                {"QUILLORA_DESKTOP", "x11"},
                {"HOME", home.path()}};
    }

    // The configurator page's art all asked for: the page is laid out.
    bool configuratorLoaded() const {
        int art = 0;
        for (const auto& target : content.targets()) {
            if (target.starts_with("/v2/latest/art/")) ++art;
        }
        return art >= 4;
    }
};

Stage& stage() {
    static Stage instance;
    return instance;
}

void BM_QuilloraPlayerMemory(benchmark::State& state) {
    Stage& s = stage();
    TreeMemory memory;
    for (auto _ : state) {
        s.frames.forget();
        std::vector<std::unique_ptr<BackgroundProcess>> player;
        player.push_back(std::make_unique<BackgroundProcess>(
            QUILLORA_PROGRAM, std::vector<std::string>{"/s"}, s.quillora(), s.home / "player.err"));
        if (!s.frames.waitForBothMonitors()) {
            state.SkipWithError("no first frame on both monitors");
            break;
        }
        std::this_thread::sleep_for(kSettle);
        memory = treeMemory(pids(player));
        endTrees(player);
    }
    report(state, memory);
}

void BM_ChromiumKioskMemory(benchmark::State& state) {
    Stage& s = stage();
    TreeMemory memory;
    for (auto _ : state) {
        s.frames.forget();
        std::filesystem::remove_all(s.home / "kiosk");
        std::vector<std::unique_ptr<BackgroundProcess>> kiosks;
        for (int monitor = 0; monitor < 2; ++monitor) {
            auto argv = bareChromiumSwitches(s.home / ("kiosk/" + std::to_string(monitor)));
            argv.insert(argv.end(),
                        {"--kiosk", "--window-position=" + std::to_string(monitor * 1024) + ",0",
                         "--window-size=1024,768",
                         "file://" + s.frames.page() + "#/?browserId=" + std::to_string(monitor)});
            kiosks.push_back(std::make_unique<BackgroundProcess>(kChromium, argv, Environment{},
                                                                 s.home / "chromium.err"));
        }
        if (!s.frames.waitForBothMonitors()) {
            state.SkipWithError("no first frame on both monitors");
            break;
        }
        std::this_thread::sleep_for(kSettle);
        memory = treeMemory(pids(kiosks));
        endTrees(kiosks);
    }
    report(state, memory);
}

void BM_QuilloraConfiguratorMemory(benchmark::State& state) {
    Stage& s = stage();
    TreeMemory memory;
    for (auto _ : state) {
        s.content.forgetTargets();
        std::vector<std::unique_ptr<BackgroundProcess>> configurator;
        configurator.push_back(
            std::make_unique<BackgroundProcess>(QUILLORA_PROGRAM, std::vector<std::string>{},
                                                s.quillora(), s.home / "configurator.err"));
        if (!eventually([&] { return s.configuratorLoaded(); }, std::chrono::seconds(60))) {
            state.SkipWithError("the configurator page did not load");
            break;
        }
        std::this_thread::sleep_for(kSettle);
        memory = treeMemory(pids(configurator));
        endTrees(configurator);
    }
    report(state, memory);
}

void BM_ChromiumAppMemory(benchmark::State& state) {
    Stage& s = stage();
    TreeMemory memory;
    for (auto _ : state) {
        s.content.forgetTargets();
        std::filesystem::remove_all(s.home / "app");
        auto argv = bareChromiumSwitches(s.home / "app");
        // Where and how large the configurator opens on this display.
        argv.insert(argv.end(), {"--window-position=17,74", "--window-size=990,620",
                                 "--app=" + s.content.origin() +
                                     "/v2/latest/index.html#/configurator?src=bench"});
        std::vector<std::unique_ptr<BackgroundProcess>> app;
        app.push_back(std::make_unique<BackgroundProcess>(kChromium, argv, Environment{},
                                                          s.home / "chromium.err"));
        if (!eventually([&] { return s.configuratorLoaded(); }, std::chrono::seconds(60))) {
            state.SkipWithError("the configurator page did not load");
            break;
        }
        std::this_thread::sleep_for(kSettle);
        memory = treeMemory(pids(app));
        endTrees(app);
    }
    report(state, memory);
}

BENCHMARK(BM_QuilloraPlayerMemory)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ChromiumKioskMemory)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_QuilloraConfiguratorMemory)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ChromiumAppMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
