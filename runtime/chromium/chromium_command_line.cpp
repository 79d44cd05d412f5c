#include "runtime/chromium/chromium_command_line.h"

#include <cstdlib>
#include <string_view>

namespace quillora::runtime {
namespace {

// Chromium reads only the last --enable-features, so the features the
// application enables are joined to ours rather than replacing them.
constexpr std::string_view kEnabledFeatures = "--enable-features=";
// The network service runs on a thread of the browser process, not in a
// process of its own.
constexpr std::string_view kOurEnabledFeatures = "NetworkServiceInProcess2";

// Our features and those of the application's --enable-features switches.
std::string enabledFeatures(const std::vector<std::string>& added) {
    std::string joined(kOurEnabledFeatures);
    for (std::size_t i = 1; i < added.size(); ++i) {
        if (!added[i].starts_with(kEnabledFeatures) || added[i].size() == kEnabledFeatures.size()) {
            continue;
        }
        joined += "," + added[i].substr(kEnabledFeatures.size());
    }
    return std::string(kEnabledFeatures) + joined;
}

}  // namespace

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
        // Memory (docs/performance.md has what each saves): one renderer for
        // every page that may share one.
        "--renderer-process-limit=1",
        enabledFeatures(added.argv()),
        // The launcher: an app window out of sight that opens every browser
        // window as a pop-up without tab strip or address bar.
        "--window-position=-20000,-20000",
        "--window-size=" + std::to_string(kLauncherWidth) + "," + std::to_string(kLauncherHeight),
    };
    // Chromium refuses to run its sandbox as root.
    if (launch.runningAsRoot) argv.push_back("--no-sandbox");
    // Art pages draw with WebGL and canvas: a real GPU is worth its process.
    // Without one, software compositing in the browser saves the GL driver.
    if (!launch.gpu) argv.push_back("--disable-gpu");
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
        const std::string& element = added_argv[i];
        if (element.starts_with(kEnabledFeatures)) continue;  // joined to ours above
        if (element.rfind("--", 0) == 0) argv.push_back(element);
    }
    argv.push_back(std::string("--app=") + kLauncherUrl);
    return argv;
}

std::string chromiumProgram() {
    const char* configured = std::getenv("QUILLORA_CHROMIUM");
    return configured != nullptr && *configured != '\0' ? configured : "/usr/bin/chromium";
}

}  // namespace quillora::runtime
