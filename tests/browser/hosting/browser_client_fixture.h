// A browser client whose effects are recorded instead of reaching Chromium,
// on a test thread that is the runtime's UI thread, with browsers made
// without Chromium. Closing the last window does to the fixture's own update
// hold what the program does to its process-wide one (the checker's
// callbacks reach it through `updates`).
//
// Used on the test's main thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/hosting/browser_client.h"
#include "browser/queries/update_hold.h"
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
    // A fresh client and update hold, and no effects recorded yet.
    void resetClient();

    LaunchOptions options = LaunchOptions::fromArguments({"Quillora"});
    runtime::RuntimeThreads threads;
    // The hold of a found update, holding `client`.
    std::unique_ptr<UpdateHold> updates = std::make_unique<UpdateHold>();
    std::shared_ptr<BrowserClient> client = heldClient();

  private:
    BrowserClient::Effects recordingEffects();
    std::shared_ptr<BrowserClient> heldClient();
    void closeOpenedBrowsers();

    std::vector<runtime::BrowserRef> opened_;
};

}  // namespace quillora::testing
