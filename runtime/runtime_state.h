// What the running runtime holds, in one place. Created by Initialize and
// destroyed by Shutdown on the UI thread; each member says which thread uses
// it. Other threads reach it through runtimeState() only while it runs.
#pragma once

#include "runtime/app.h"
#include "runtime/browser_list.h"
#include "runtime/chromium/chromium_process.h"
#include "runtime/chromium/render_side.h"
#include "runtime/chromium/target_manager.h"
#include "runtime/page_windows.h"
#include "runtime/scheme_handler_registry.h"
#include "runtime/settings.h"
#include "runtime/threads.h"

#include <memory>
#include <string>
#include <vector>

namespace quillora::runtime {

struct RuntimeState {
    Settings settings;                        // read-only once running
    std::shared_ptr<App> app;                 // UI
    std::shared_ptr<App> renderApp;           // RENDERER
    std::vector<std::string> chromiumArgv;    // read-only once running
    std::vector<std::string> childArguments;  // read-only once running
    ChromiumProcess chromium;                 // UI
    bool chromiumAnswered = false;            // UI: its pipe answered once
    bool chromiumEndedUnanswered = false;     // UI: it ended before that
    std::unique_ptr<RuntimeThreads> threads;  // UI
    std::unique_ptr<TargetManager> targets;   // IO
    BrowserList browsers;                     // UI
    PageWindows pageWindows;                  // UI
    SchemeHandlerRegistry schemes;            // any thread (owns its lock)
    std::unique_ptr<RenderSide> render;       // RENDERER
};

// Null when the runtime does not run.
RuntimeState* runtimeState();
// Posts `task(targets)` to the IO thread; dropped when the runtime is down.
void postToTargets(std::function<void(TargetManager&)> task);
// Posts `task(browsers)` to the UI thread; dropped when the runtime is down.
void postToBrowsers(std::function<void(BrowserList&)> task);

}  // namespace quillora::runtime
