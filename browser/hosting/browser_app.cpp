/*
 * Adapts the runtime's application callbacks to the launch options. It adds fixed switches to the
 * browser command line and tags every child process with the run mode. Once the runtime context
 * exists, it registers the local host factories and then opens the run mode's windows. The options
 * and the shared client are held from construction and read by each callback.
 */
#include "browser/hosting/browser_app.h"

#include "browser/hosting/configurator_window.h"
#include "browser/hosting/player_windows.h"
#include "browser/hosting/url_builder.h"
#include "browser/local/local_host_factories.h"
#include "browser/settings/platform_system_settings.h"
#include "browser/settings/settings_endpoints.h"
#include "common/app_log.h"
#include "runtime/runtime.h"
#include "runtime/threads.h"

namespace quillora {

BrowserApp::BrowserApp(const LaunchOptions& options, std::shared_ptr<BrowserClient> client)
    : options_(options), client_(std::move(client)) {}

void BrowserApp::OnBeforeCommandLineProcessing(const std::string&,
                                               runtime::CommandLine& commandLine) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    commandLine.appendSwitch("disable-extensions");
    commandLine.appendSwitch("allow-running-insecure-content");
    commandLine.appendSwitch("disable-background-timer-throttling");
}

void BrowserApp::OnBeforeChildProcessLaunch(runtime::CommandLine& commandLine) {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    // "/s" is added for the screensaver run and "/c" for every other mode, so each child process
    // receives the run mode as an argument.
    commandLine.appendArgument(options_.runMode == RunMode::Screensaver ? "/s" : "/c");
}

void BrowserApp::OnContextInitialized() {
    DCHECK_CURRENTLY_ON(runtime::TID_UI);
    appLog(LogLevel::Trace, "OnContextInitialized");
    LocalHostServices services;
    services.appPages = AppPages::of(options_);
    services.themesSetup =
        settingsThemesSetup([] { return std::make_unique<PlatformSystemSettings>(); });
    // The lambda captures its own copy of the options, so the start addresses it builds later do
    // not depend on this object.
    services.startAddress = [options = options_](int index) {
        return buildStartUrl(index, options);
    };
    // Before any window: the first page load already finds the hosts.
    (void)registerLocalHostFactories(runtime::RegisterSchemeHandlerFactory, services);
    // Screensaver mode opens one player window per monitor; every other mode opens the single
    // configurator window, and a false return from it is ignored here.
    if (options_.runMode == RunMode::Screensaver) {
        PlayerWindows::instance().open(client_);
    } else {
        (void)openConfiguratorWindow(client_);
    }
}

}  // namespace quillora
