// A stand-in for a Quillora process start: builds the launch options from its
// own command line before main, and, when asked through the environment,
// rotates the runtime log (then writes a new one, as the runtime would) and
// brings up logging. The logging tests run it as a real process.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "browser/app/launch_options.h"
#include "browser/app/logging.h"

using namespace quillora;

int main() {
    const LaunchOptions& options = launchOptions();
    std::printf("runMode=%s\nverbose=%d\nremoteDebugging=%d\ncrashTest=%d\nsource=%s\n"
                "launchedFromUrl=%s\nstartUrl=%s\n",
                std::string(runModeName(options.runMode)).c_str(), options.verbose,
                options.remoteDebugging, options.crashTest, options.source.c_str(),
                options.launchedFromUrl.c_str(), options.startUrl.c_str());

    if (const char* runtimeLog = std::getenv("PROBE_RUNTIME_LOG")) {
        std::printf("rotate=%d\n", rotateRuntimeLogs());
        std::string path;
        if (runtimeLogPath(path) == error::kSuccess) std::ofstream(path) << runtimeLog;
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
    return 0;
}
