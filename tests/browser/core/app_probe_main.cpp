// A stand-in for a Quillora process start: builds the launch options from its
// own command line before main, and, when asked through the environment, arms
// crash reporting, rotates the runtime log (then writes a new one, as the
// runtime would), brings up logging and crashes in the way asked for. The
// logging and crash tests run it as a real process. "overflow-on-THREAD"
// overflows the stack of one of the threads the program starts.
#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "browser/core/crash_reporting.h"
#include "browser/core/launch_options.h"
#include "browser/core/logging.h"
#include "browser/local/thread_pool.h"
#include "runtime/task_thread.h"
#include "runtime/threads.h"

using namespace quillora;

namespace {

// A sink that crashes while spdlog holds its lock, so the crash callback's
// own log line cannot get through.
class CrashingSink final : public spdlog::sinks::base_sink<std::mutex> {
  protected:
    void sink_it_(const spdlog::details::log_msg&) override { std::raise(SIGSEGV); }
    void flush_() override {}
};

// Recurses until the stack is gone; the frames cannot be folded away.
[[gnu::noinline]] int overflowStack(unsigned long depth) {
    volatile char frame[1024] = {};
    frame[depth % sizeof frame] = static_cast<char>(depth);
    if (depth == ~0UL) return frame[0];
    return overflowStack(depth + 1) + frame[(depth * 7) % sizeof frame];
}

void overflow() { std::exit(overflowStack(0)); }

// Overflows the stack of the named thread, then waits for the end.
void overflowOn(const std::string& thread) {
    if (thread == "main") overflow();
    runtime::RuntimeThreads runtimeThreads;
    if (thread == "io") runtime::PostTask(runtime::TID_IO, overflow);
    if (thread == "renderer") runtime::PostTask(runtime::TID_RENDERER, overflow);
    runtime::TaskThread taskThread;
    if (thread == "task-thread") taskThread.PostTask(overflow);
    ThreadPool hostWorkers(1);
    std::future<void> done;
    if (thread == "host-worker") (void)hostWorkers.enqueue(overflow, done);
    std::this_thread::sleep_for(std::chrono::seconds(30));
    std::exit(3);
}

void crash(const std::string& how) {
    if (how.starts_with("overflow-on-")) overflowOn(how.substr(std::string("overflow-on-").size()));
    if (how == "segv") {
        volatile int* volatile nowhere = nullptr;  // the compiler must not see the null
        *nowhere = 1;
    } else if (how == "abort") {
        std::abort();
    } else if (how == "test-thread") {
        startCrashTestThread(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::seconds(30));
    } else if (how == "renderer") {
        reportRendererCrash();
        std::exit(0);
    } else if (how == "in-logger") {
        spdlog::get("app")->sinks().push_back(std::make_shared<CrashingSink>());
        appLog(LogLevel::Info, "this line crashes");
    }
}

}  // namespace

int main() {
    const LaunchOptions& options = launchOptions();
    const char* crashHow = std::getenv("PROBE_CRASH");
    if (crashHow != nullptr) setUpCrashReporting();
    std::printf(
        "runMode=%s\nverbose=%d\nremoteDebugging=%d\ncrashTest=%d\nsource=%s\n"
        "launchedFromUrl=%s\nstartUrl=%s\n",
        std::string(runModeName(options.runMode)).c_str(), options.verbose, options.remoteDebugging,
        options.crashTest, options.source.c_str(), options.launchedFromUrl.c_str(),
        options.startUrl.c_str());

    if (const char* runtimeLog = std::getenv("PROBE_RUNTIME_LOG")) {
        std::printf("rotate=%d\n", quillora::toNumber(rotateRuntimeLogs()));
        std::string path;
        if (runtimeLogPath(path) == ErrorCode::kSuccess) std::ofstream(path) << runtimeLog;
    }
    if (std::getenv("PROBE_LOGGING") != nullptr) {
        const bool started = initLogging();
        std::printf("logging=%d\nagain=%d\n", started, started && initLogging());
        if (!started) return 0;
        appLog(LogLevel::Info, "Application is starting up: {}", runModeName(options.runMode));
        appLog(LogLevel::Trace, "OnAfterCreated");
        if (const char* bytes = std::getenv("PROBE_LOG_BYTES")) {
            const std::string filler(1000, 'f');
            for (long written = 0; written < std::atol(bytes); written += 1000) {
                appLog(LogLevel::Info, "{}", filler);
            }
        }
        appLog(LogLevel::Warning, "last line");
    }
    if (crashHow != nullptr) crash(crashHow);
    return 0;
}
