#include "browser/start_up.h"

#include <cstdio>

#include "common/information_switches.h"
#include "platform/command_line.h"

#include "browser/core/assistant_autostart.h"
#include "browser/core/crash_reporting.h"
#include "browser/core/logging.h"
#include "browser/hosting/browser_app.h"
#include "browser/hosting/browser_client.h"
#include "browser/render/render_app.h"
#include "browser/single_instance.h"
#include "common/app_log.h"
#include "common/data_folder.h"
#include "platform/message_box.h"
#include "platform/x_display.h"
#include "resources/browser_strings.h"
#include "runtime/runtime.h"

namespace quillora {
namespace {

constexpr std::string_view kQuilloraUsage =
    "Usage: Quillora [/c | /s] [--verbose] [--remote-debugger] [--src=TAG] [ADDRESS]\n"
    "Shows the configurator window, or with /s the player on every monitor,\n"
    "which ends at the first input. Other switches (such as /p) are ignored.\n"
    "\n"
    "  /c                 the configurator (the default)\n"
    "  /s                 the screensaver player\n"
    "  --verbose          log every step\n"
    "  --remote-debugger  let Chromium's remote debugger attach\n"
    "  --src=TAG          where the start came from, for the page\n"
    "  ADDRESS            an address of the x-com-orvanegames-qorscreensaver: scheme\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "Logs are in Logs/ of the data folder (${XDG_DATA_HOME:-~/.local/share}/RirUzuzezUrizi).\n"
    "It needs an X display ($DISPLAY; on Wayland, the compositor's Xwayland) and\n"
    "Chromium ($QUILLORA_CHROMIUM, else /usr/bin/chromium).\n"
    "\n"
    "Exit status: 0 when it ran (also when another configurator already runs);\n"
    "1 when it cannot start: no X display, Chromium missing or ending at once, or\n"
    "a data folder it cannot write. The reason is printed on standard error.\n";

constexpr int kRemoteDebuggingPort = 9222;

constexpr int kCannotStart = 1;

// A start that cannot work says why on standard error in plain words, for
// whoever started the program from a terminal, a script or a session.
void sayWhyItCannotStart(const std::string& reason) {
    std::fprintf(stderr, "Quillora cannot start: %s\n", reason.c_str());
    std::fflush(stderr);
}

std::string dataFolderForMessages() {
    std::string localAppData;
    if (localAppDataPath(localAppData) != ErrorCode::kSuccess)
        return "(neither XDG_DATA_HOME nor HOME is set)";
    return dataFolderUnder(localAppData);
}

std::string chromiumProgramInUse() {
    const auto commandLine = runtime::ChromiumCommandLine();
    return commandLine.empty() ? std::string("chromium") : commandLine.front();
}

// Without its browser the program can show nothing, so the user is told in
// the one way left: a dialog (with a display) and standard error.
void reportRuntimeFailure(ErrorCode code) {
    const std::string program = chromiumProgramInUse();
    const std::string text =
        code == ErrorCode::kNotFound
            ? "Quillora cannot start: Chromium, which shows its pages, was not found at " +
                  program + ". Install Chromium, or set QUILLORA_CHROMIUM to its program."
            : "Quillora cannot start: Chromium (" + program + ") could not be started (error " +
                  std::to_string(toNumber(code)) + ").";
    appLog(LogLevel::Error, "{}", text);
    platform::showMessageBox(browserString(text_id::kProgramName), text,
                             platform::MessageBoxIcon::Error);
}

// Chromium started but ended before it answered: it cannot run here (a
// broken install, a program that is not Chromium, a display it refuses).
void reportChromiumEndedAtOnce(const runtime::Settings& settings) {
    const std::string text =
        "Chromium (" + chromiumProgramInUse() + ") ended at once, before it could show anything" +
        (settings.log_file.empty() ? std::string(".")
                                   : "; its output is in " + settings.log_file + ".");
    appLog(LogLevel::Error, "Quillora cannot start: {}", text);
    sayWhyItCannotStart(text);
}

// The run's exit code: 0 once the browser ran, non-zero when it never could.
int runBrowserProcess(const LaunchOptions& options) {
    auto app = std::make_shared<BrowserApp>(options, browserClient());
    appLog(LogLevel::Info, "Application is starting up: {}", runModeName(options.runMode));
    const runtime::Settings settings = runtimeSettings(options);
    if (options.crashTest) startCrashTestThread();
    int exitCode = 0;
    // Without Chromium no window can open and nothing would ever end the
    // loop: the run ends here instead.
    if (const ErrorCode started = runtime::Initialize(settings, app, std::make_shared<RenderApp>());
        started == ErrorCode::kSuccess) {
        runtime::RunMessageLoop();
        if (runtime::ChromiumEndedUnanswered()) {
            reportChromiumEndedAtOnce(settings);
            exitCode = kCannotStart;
        }
    } else {
        reportRuntimeFailure(started);
        exitCode = kCannotStart;
    }
    runtime::Shutdown();
    app.reset();
    releaseBrowserClient();
    return exitCode;
}

}  // namespace

runtime::Settings runtimeSettings(const LaunchOptions& options) {
    runtime::Settings settings;
    if (std::string logFile; runtimeLogPath(logFile, options.runMode) == ErrorCode::kSuccess) {
        settings.log_file = logFile;
        if (rotateRuntimeLogs(options.runMode) != ErrorCode::kSuccess) {
            appLog(LogLevel::Warning, "Failed to rotate log files");
        }
    }
    if (options.remoteDebugging) settings.remote_debugging_port = kRemoteDebuggingPort;
    if (options.verbose) settings.log_severity = runtime::LOGSEVERITY_VERBOSE;
    std::string localAppData;
    if (localAppDataPath(localAppData) != ErrorCode::kSuccess) localAppData.clear();
    settings.cache_path =
        dataFolderUnder(localAppData) +
        (options.runMode == RunMode::Screensaver ? "/cefCachePlayer" : "/cefCache");
    return settings;
}

int runQuillora() {
    if (const std::optional<int> status =
            answerInformationSwitches(platform::processArguments(), "Quillora", kQuilloraUsage)) {
        return *status;
    }
    // Every window, dialog and Chromium itself need the X display.
    if (const std::optional<std::string> problem = platform::xDisplayProblem()) {
        sayWhyItCannotStart(*problem);
        return kCannotStart;
    }
    const LaunchOptions& options = launchOptions();
    setUpCrashReporting(options);
    if (options.runMode == RunMode::Configurator && anotherInstanceRuns()) return 0;
    if (!initLogging(options)) {
        sayWhyItCannotStart("its data folder " + dataFolderForMessages() +
                            " cannot be written (it keeps its logs, settings and art there)");
        return kCannotStart;
    }
    // The user runs the product: from now on the session starts the
    // assistant for this user alone. A failure is logged and changes nothing
    // of this run.
    if (options.runMode == RunMode::Configurator) (void)layAssistantAutostartOnce();
    return runBrowserProcess(options);
}

}  // namespace quillora
