// The browser-side application: the three switches Chromium runs with, the
// run-mode argument every child process gets, and, once the runtime is
// ready, the four local hosts registered before any window opens, then the
// windows of the run mode.
//
// Made by the start-up just before the runtime starts and released after it
// shut down; its methods run on the UI thread.
#pragma once

#include <memory>

#include "browser/core/launch_options.h"
#include "browser/hosting/browser_client.h"
#include "runtime/app.h"

namespace quillora {

class BrowserApp : public runtime::App, public runtime::BrowserProcessHandler {
  public:
    BrowserApp(const LaunchOptions& options, std::shared_ptr<BrowserClient> client);

    // App methods:
    void OnBeforeCommandLineProcessing(const std::string& processType,
                                       runtime::CommandLine& commandLine) override;
    runtime::BrowserProcessHandler* GetBrowserProcessHandler() override { return this; }

    // BrowserProcessHandler methods:
    void OnContextInitialized() override;
    void OnBeforeChildProcessLaunch(runtime::CommandLine& commandLine) override;

  private:
    const LaunchOptions options_;
    const std::shared_ptr<BrowserClient> client_;
};

}  // namespace quillora
