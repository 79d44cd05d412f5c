#include "runtime/chromium/chromium_command_line.h"

#include <cstdlib>

namespace quillora::runtime {

std::vector<std::string> chromiumArguments(const ChromiumLaunch& launch, const Settings& settings,
                                           const CommandLine& added) {
    std::vector<std::string> argv{
        launch.program,
        "--remote-debugging-pipe=cbor",
        "--user-data-dir=" + launch.userDataDir,
        // Without these the closed network makes Chromium retry and log.
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-default-apps",
        "--no-default-browser-check",
        "--password-store=basic",
        // Our windows, monitors, placement and input watch are X11's: on a
        // Wayland session Chromium too must use the X display (Xwayland),
        // not the compositor it would pick by itself.
        "--ozone-platform=x11",
        // The launcher: an app window out of sight that opens every browser
        // window as a pop-up without tab strip or address bar.
        "--window-position=-20000,-20000",
        "--window-size=" + std::to_string(kLauncherWidth) + "," + std::to_string(kLauncherHeight),
    };
    // Chromium refuses to run its sandbox as root.
    if (launch.runningAsRoot) argv.push_back("--no-sandbox");
    if (!settings.log_file.empty()) {
        argv.push_back("--enable-logging");
        argv.push_back("--log-file=" + settings.log_file);
    }
    if (settings.log_severity == LOGSEVERITY_VERBOSE) {
        argv.push_back("--log-level=0");
        argv.push_back("--v=1");
    } else if (settings.log_severity == LOGSEVERITY_DISABLE) {
        argv.push_back("--log-level=3");
    } else if (settings.log_severity > LOGSEVERITY_VERBOSE) {
        argv.push_back("--log-level=" + std::to_string(settings.log_severity - LOGSEVERITY_INFO));
    }
    if (settings.remote_debugging_port > 0) {
        argv.push_back("--remote-debugging-address=127.0.0.1");
        argv.push_back("--remote-debugging-port=" + std::to_string(settings.remote_debugging_port));
    }
    const auto& added_argv = added.argv();
    for (std::size_t i = 1; i < added_argv.size(); ++i) {
        if (added_argv[i].rfind("--", 0) == 0) argv.push_back(added_argv[i]);
    }
    argv.push_back(std::string("--app=") + kLauncherUrl);
    return argv;
}

std::string chromiumProgram() {
    const char* configured = std::getenv("QUILLORA_CHROMIUM");
    return configured != nullptr && *configured != '\0' ? configured : "/usr/bin/chromium";
}

}  // namespace quillora::runtime
