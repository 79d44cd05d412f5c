// The wallpaper assistant at rest: the real QuilloraAssistant with rotation
// off, on an X display and a session bus of its own (where its tray icon
// waits for a panel), and nothing sent to it. Its wake-ups (the context
// switches of all its threads) over 60 s and its memory then: resident, of
// which shared-library pages, and its proportional share (those pages
// divided among the processes that map them).
// QUILLORA_BENCH_IDLE_SECONDS shortens the wait for a quick look.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "assistant/assistant_settings.h"
#include "bench/process_stats.h"
#include "common/assistant_command.h"
#include "platform/registry_values.h"
#include "platform/win32_error.h"
#include "platform/window_messages.h"
#include "tests/support/background_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

namespace {

using namespace quillora::testing;
using namespace std::chrono_literals;
namespace p = quillora::platform;

// A hive, data and runtime folder, display and session bus of the
// benchmark's own, so the assistant touches nothing of the user's.
struct Stage {
    TempFolder home;
    ScopedEnv registry{"QUILLORA_REGISTRY_DIR", home.path() + "/registry"};
    ScopedEnv data{"XDG_DATA_HOME", home.path() + "/data"};
    ScopedEnv runtime{"XDG_RUNTIME_DIR", home.path()};
    XServer display;
    BackgroundProcess bus{"/usr/bin/dbus-daemon",
                          {"--session", "--nofork", "--print-address=1"},
                          {},
                          home.path() + "/bus.err"};
    std::optional<std::string> busAddress = bus.readLine();
    ScopedEnv busEnv{"DBUS_SESSION_BUS_ADDRESS", busAddress};

    bool ready() const { return display.running() && busAddress.has_value(); }
};

bool assistantWindowExists() {
    p::WindowHandle window = 0;
    return p::findWindow(quillora::kAssistantWindowClass, window) == p::kErrorSuccess;
}

void BM_QuilloraAssistantIdle(benchmark::State& state) {
    const std::chrono::seconds rest = quillora::bench::restTime();
    for (auto _ : state) {
        Stage stage;
        if (!stage.ready() ||
            p::writeDwordValue(p::RegistryHive::CurrentUser, quillora::assistant::AssistantKey,
                               "Activation", 0) != p::kErrorSuccess) {
            state.SkipWithError("no display, session bus or hive");
            break;
        }
        BackgroundProcess assistant(QUILLORA_ASSISTANT, {}, {},
                                    stage.home.path() + "/assistant.err");
        if (!eventually(assistantWindowExists)) {
            state.SkipWithError("the assistant's window never came");
            break;
        }
        std::this_thread::sleep_for(1s);  // what follows its start is not rest
        const long before = quillora::bench::wakeups(assistant.pid());
        std::this_thread::sleep_for(rest);
        const long after = quillora::bench::wakeups(assistant.pid());
        const long resident = quillora::bench::statusKiB(assistant.pid(), "VmRSS");
        const long mapped = quillora::bench::statusKiB(assistant.pid(), "RssFile");
        const long proportional = quillora::bench::rollupKiB(assistant.pid(), "Pss");
        if (assistant.waitForExit(0ms)) {
            state.SkipWithError("the assistant ended while at rest");
            break;
        }
        state.SetIterationTime(static_cast<double>(rest.count()));
        state.counters["wakeups"] = static_cast<double>(after - before);
        state.counters["rss_MiB"] = static_cast<double>(resident) / 1024.0;
        state.counters["rss_file_MiB"] = static_cast<double>(mapped) / 1024.0;
        state.counters["pss_MiB"] = static_cast<double>(proportional) / 1024.0;
        assistant.kill();
    }
}
// Once: a minute of nothing says all it can.
BENCHMARK(BM_QuilloraAssistantIdle)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
