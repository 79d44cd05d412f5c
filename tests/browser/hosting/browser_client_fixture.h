// A browser client whose effects are recorded instead of reaching Chromium,
// on a test thread that is the runtime's UI thread, with browsers made
// without Chromium.
//
// Used on the test's main thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/hosting/browser_client.h"
#include "runtime/threads.h"

namespace quillora::testing {

class BrowserClientFixture : public ::testing::Test {
  protected:
    // Closes the browsers still open: each holds the client that holds it.
    ~BrowserClientFixture() override;

    // "close 3 forced", "show 3", "load <url>", "setup 3", "replay", "open <url>", "quit".
    std::vector<std::string> effects;

    runtime::BrowserRef makeBrowser(int id);
    // A browser that the client was told exists.
    runtime::BrowserRef openBrowser(int id);
    std::size_t count(const std::string& effect) const;
    // Runs the UI thread's tasks posted so far.
    void runPostedTasks();
    // A fresh client and no effects recorded yet.
    void resetClient();

    LaunchOptions options = LaunchOptions::fromArguments({"Quillora"});
    runtime::RuntimeThreads threads;
    std::shared_ptr<BrowserClient> client =
        std::make_shared<BrowserClient>(options, recordingEffects());

  private:
    BrowserClient::Effects recordingEffects();
    void closeOpenedBrowsers();

    std::vector<runtime::BrowserRef> opened_;
};

}  // namespace quillora::testing
