#include "runtime/runtime.h"

#include "common/app_log.h"
#include "runtime/chromium/chromium_command_line.h"
#include "runtime/chromium/render_node.h"
#include "runtime/helper_window.h"
#include "runtime/runtime_state.h"
#include "runtime/screen.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

namespace quillora::runtime {
namespace {

std::atomic<RuntimeState*> state{nullptr};

// Ending Chromium: how long it may take to close by itself.
constexpr std::chrono::milliseconds kCloseTimeout(5000);

// The launcher's window is looked for this often from Chromium's start on,
// for at most this long, and withdrawn again a few times once found: a
// window manager that framed it first gives it back only later.
constexpr std::int64_t kLauncherLookMs = 10;
constexpr int kLauncherLooks = 1000;
constexpr int kLauncherLooksOnceFound = 10;

// A window manager ignores where Chromium asks the launcher to be and shows
// it with a frame and in the task bar; no user may ever see it. Once found,
// the same window is withdrawn again: the windows Chromium opens later
// share its class. UI thread.
void keepLauncherOutOfSight(unsigned long window, int looksLeft, int looksOnceFound) {
    if (UiDisplay() == nullptr) return;
    if (window == 0) {
        window = FindHelperWindow(
            {kLauncherWindowClass, kLauncherTitle, kLauncherWidth, kLauncherHeight});
    }
    if (window != 0) {
        WithdrawWindow(window);
        --looksOnceFound;
    }
    if (looksLeft <= 1 || looksOnceFound <= 0) return;
    PostDelayedTask(
        TID_UI, [=] { keepLauncherOutOfSight(window, looksLeft - 1, looksOnceFound); },
        kLauncherLookMs);
}

std::string userDataDir(const Settings& settings) {
    if (!settings.cache_path.empty()) return settings.cache_path;
    return (std::filesystem::temp_directory_path() /
            ("quillora-chromium-" + std::to_string(getuid())))
        .string();
}

}  // namespace

RuntimeState* runtimeState() { return state.load(); }

void postToTargets(std::function<void(TargetManager&)> task) {
    PostTask(TID_IO, [task = std::move(task)] {
        if (auto current = runtimeState(); current && current->targets) task(*current->targets);
    });
}

void postToBrowsers(std::function<void(BrowserList&)> task) {
    PostTask(TID_UI, [task = std::move(task)] {
        if (auto current = runtimeState()) task(current->browsers);
    });
}

namespace {

// The cache holds the pages' request history: the user's alone (0700), also
// where an older version made it open to everyone. What Chromium writes in
// it is Chromium's.
void makePrivateFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ignored);
}

}  // namespace

ErrorCode Initialize(const Settings& settings, std::shared_ptr<App> app,
                     std::shared_ptr<App> renderApp) {
    if (state.load() != nullptr) return ErrorCode::kAlreadyExists;
    auto* current = new RuntimeState;
    current->settings = settings;
    current->app = std::move(app);
    current->renderApp = std::move(renderApp);
    current->threads = std::make_unique<RuntimeThreads>();
    RenderProcessHandler* renderHandler =
        current->renderApp ? current->renderApp->GetRenderProcessHandler() : nullptr;
    current->render = std::make_unique<RenderSide>(renderHandler);
    state = current;

    CommandLine added({chromiumProgram()});
    CommandLine child({chromiumProgram()});
    if (current->app) {
        current->app->OnBeforeCommandLineProcessing("", added);
        if (auto handler = current->app->GetBrowserProcessHandler())
            handler->OnBeforeChildProcessLaunch(child);
    }
    current->childArguments.assign(child.argv().begin() + 1, child.argv().end());

    ChromiumLaunch launch{chromiumProgram(), userDataDir(settings), geteuid() == 0,
                          hasRenderNode()};
    const std::string downloads = launch.userDataDir + "/Downloads-pending";
    makePrivateFolder(launch.userDataDir);
    makePrivateFolder(downloads);
    current->chromiumArgv = chromiumArguments(launch, settings, added);

    const ErrorCode started = current->chromium.start(current->chromiumArgv, settings.log_file);
    if (started != ErrorCode::kSuccess) {
        appLog(LogLevel::Error, "Chromium could not be started from {} (error {})", launch.program,
               toNumber(started));
        return started;
    }
    PostTask(TID_UI, [] { keepLauncherOutOfSight(0, kLauncherLooks, kLauncherLooksOnceFound); });
    const int socket = current->chromium.socketFd();
    current->threads->runAndWait(TID_IO, [current, socket, downloads] {
        current->targets = std::make_unique<TargetManager>(current->threads->loop(TID_IO), socket,
                                                           downloads, current->schemes);
        current->targets->start(
            [] {
                PostTask(TID_RENDERER, [] {
                    if (auto running = runtimeState()) running->render->webKitInitialized();
                });
                PostTask(TID_UI, [] {
                    auto running = runtimeState();
                    if (running) running->chromiumAnswered = true;
                    if (!running || !running->app) return;
                    if (auto handler = running->app->GetBrowserProcessHandler())
                        handler->OnContextInitialized();
                });
            },
            [] {
                // Chromium ended by itself: nothing can be shown any more, so
                // the run ends (the browsers were reported closed first).
                PostTask(TID_UI, [] {
                    if (auto running = runtimeState(); running && !running->chromiumAnswered)
                        running->chromiumEndedUnanswered = true;
                    QuitMessageLoop();
                });
            });
    });
    return ErrorCode::kSuccess;
}

void RunMessageLoop() {
    if (auto current = state.load()) current->threads->runUi();
}

void QuitMessageLoop() {
    if (auto current = state.load()) current->threads->quitUi();
}

void Shutdown() {
    RuntimeState* current = state.load();
    if (current == nullptr) return;
    if (current->chromium.pid() > 0) {
        current->threads->runAndWait(TID_IO, [current] {
            if (current->targets) current->targets->closeChromium([] {});
        });
        if (!current->chromium.waitForExit(kCloseTimeout)) {
            appLog(LogLevel::Warning, "Chromium did not close in time; it is killed");
        }
        current->chromium.kill();
    }
    current->threads->runAndWait(TID_IO, [current] { current->targets.reset(); });
    state = nullptr;
    current->threads.reset();
    delete current;
}

bool RegisterSchemeHandlerFactory(const std::string& schemeName, const std::string& domainName,
                                  std::shared_ptr<SchemeHandlerFactory> factory) {
    auto current = state.load();
    if (current == nullptr || !current->schemes.RegisterSchemeHandlerFactory(schemeName, domainName,
                                                                             std::move(factory))) {
        return false;
    }
    postToTargets([](TargetManager& targets) { targets.updateInterception(); });
    return true;
}

bool ClearSchemeHandlerFactories() {
    auto current = state.load();
    if (current == nullptr) return false;
    current->schemes.ClearSchemeHandlerFactories();
    postToTargets([](TargetManager& targets) { targets.updateInterception(); });
    return true;
}

std::vector<std::string> ChildProcessArguments() {
    auto current = state.load();
    return current ? current->childArguments : std::vector<std::string>{};
}

std::vector<std::string> ChromiumCommandLine() {
    auto current = state.load();
    return current ? current->chromiumArgv : std::vector<std::string>{};
}

bool ChromiumEndedUnanswered() {
    auto current = state.load();
    return current != nullptr && current->chromiumEndedUnanswered;
}

int ChromiumProcessId() {
    auto current = state.load();
    return current ? current->chromium.pid() : -1;
}

}  // namespace quillora::runtime
