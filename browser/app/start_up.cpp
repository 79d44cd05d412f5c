/*
 * Starts the program. runQuillora first hands the arguments to the runtime, which returns a code
 * when this is one of its own sub-processes. Otherwise it quits when another configurator already
 * runs, sets up logging and runs the browser. runBrowserProcess initializes the runtime with
 * runtimeSettings, runs the message loop until it ends, then shuts down in order: runtime, app,
 * client.
 */
#include "browser/app/start_up.h"

#include "browser/app/crash_reporting.h"
#include "browser/app/logging.h"
#include "browser/app/single_instance.h"
#include "browser/bridge/render_app.h"
#include "browser/hosting/browser_app.h"
#include "browser/hosting/browser_client.h"
#include "common/app_log.h"
#include "common/data_folder.h"
#include "runtime/runtime.h"

namespace quillora {
namespace {

// Used only when options.remoteDebugging is set.
constexpr int kRemoteDebuggingPort = 9222;

void runBrowserProcess(const runtime::MainArgs& args, const LaunchOptions& options) {
    auto app = std::make_shared<BrowserApp>(options, browserClient());
    appLog(LogLevel::Info, "Application is starting up: {}", runModeName(options.runMode));
    const runtime::Settings settings = runtimeSettings(options);
    if (options.crashTest) startCrashTestThread();
    // Without Chromium no window can open and nothing would ever end the
    // loop: the run ends here instead.
    if (runtime::Initialize(args, settings, app) == error::kSuccess) {
        runtime::RunMessageLoop();
    } else {
        appLog(LogLevel::Error, "The browser runtime could not start; the program ends");
    }
    // Shutdown runs whether or not Initialize succeeded, and before the app and the browser client
    // are released.
    runtime::Shutdown();
    app.reset();
    releaseBrowserClient();
}

}  // namespace

runtime::Settings runtimeSettings(const LaunchOptions& options) {
    runtime::Settings settings;
    // The log file is set, and the old logs rotated, only when the runtime log path is found;
    // otherwise the settings keep the runtime's default log.
    if (std::string logFile; runtimeLogPath(logFile, options.runMode) == error::kSuccess) {
        settings.log_file = logFile;
        if (rotateRuntimeLogs(options.runMode) != error::kSuccess) {
            appLog(LogLevel::Warning, "Failed to rotate log files");
        }
    }
    // Chromium's sandbox stays on wherever it can run (see docs/runtime.md).
    settings.no_sandbox = false;
    settings.command_line_args_disabled = true;
    if (options.remoteDebugging) settings.remote_debugging_port = kRemoteDebuggingPort;
    if (options.verbose) settings.log_severity = runtime::LOGSEVERITY_VERBOSE;
    std::string localAppData;
    // A failed lookup leaves the path empty, and the cache folder is then built from an empty
    // base.
    if (localAppDataPath(localAppData) != error::kSuccess) localAppData.clear();
    // Screensaver runs keep a cache folder apart from every other mode.
    settings.cache_path =
        dataFolderUnder(localAppData) +
        (options.runMode == RunMode::Screensaver ? "/cefCachePlayer" : "/cefCache");
    return settings;
}

int runQuillora(int argc, char** argv) {
    const LaunchOptions& options = launchOptions();
    setUpCrashReporting(options);
    const runtime::MainArgs args{argc, argv};
    // A non-negative code means a runtime sub-process ran here; its code is the exit code, and no
    // browser start-up follows.
    if (const int code = runtime::ExecuteProcess(args, std::make_shared<RenderApp>()); code >= 0)
        return code;
    if (options.runMode == RunMode::Configurator && anotherInstanceRuns()) return 0;
    // A failed logging set-up also ends the run with 0.
    if (!initLogging(options)) return 0;
    runBrowserProcess(args, options);
    return 0;
}

}  // namespace quillora
