/*
 * Starts the runtime for each end-to-end test and drives its message loop on the test thread.
 * SetUp starts the runtime with a FixtureApp and waits in the message loop until the context is
 * ready. FixtureApp adds the test's Chromium switches and sets the fixture's contextInitialized_
 * flag. TearDown shuts the runtime down. RecordingClient's callbacks check they run on the UI
 * thread and append what they see to public vectors that tests poll through runUntil.
 */
#include "tests/runtime/e2e/runtime_fixture.h"

#include "runtime/threads.h"

#include <chrono>

namespace quillora::runtime::testing {
namespace {

class FixtureApp : public App, public BrowserProcessHandler {
  public:
    FixtureApp(bool& initialized, std::vector<std::string> switches)
        : initialized_(initialized), switches_(std::move(switches)) {}
    BrowserProcessHandler* GetBrowserProcessHandler() override { return this; }
    void OnBeforeCommandLineProcessing(const std::string&, CommandLine& commandLine) override {
        for (const auto& name : switches_) commandLine.appendSwitch(name);
    }
    void OnContextInitialized() override {
        EXPECT_TRUE(CurrentlyOn(TID_UI));
        initialized_ = true;
    }

  private:
    // Refers to the fixture's contextInitialized_, which SetUp polls until it turns true.
    bool& initialized_;
    std::vector<std::string> switches_;
};

}  // namespace

void RecordingClient::OnAfterCreated(BrowserRef browser) {
    EXPECT_TRUE(CurrentlyOn(TID_UI));
    created.push_back(browser);
    events.push_back("created");
}

// Records the request and returns false, letting the close go on; the lifecycle test expects the
// OnBeforeClose event right after this one.
bool RecordingClient::DoClose(BrowserRef) {
    events.push_back("doclose");
    return false;
}

void RecordingClient::OnBeforeClose(BrowserRef browser) {
    EXPECT_TRUE(CurrentlyOn(TID_UI));
    events.push_back("close " + std::to_string(browser->GetIdentifier()));
}

void RecordingClient::OnLoadEnd(BrowserRef browser, FrameRef frame, int) {
    EXPECT_TRUE(CurrentlyOn(TID_UI));
    events.push_back(frame->IsMain() ? "loadend main" : "loadend frame");
    // Shows the window at every load end, of any frame, for as long as showOnLoadEnd is set.
    if (showOnLoadEnd) browser->GetHost()->ShowWindow();
}

void RecordingClient::OnLoadError(BrowserRef, FrameRef, int errorCode, const std::string& errorText,
                                  const std::string& failedUrl) {
    EXPECT_TRUE(CurrentlyOn(TID_UI));
    loadErrors.push_back({errorCode, errorText, failedUrl});
}

bool RecordingClient::OnBeforeUnloadDialog(BrowserRef, const std::string&, bool,
                                           std::shared_ptr<JSDialogCallback> callback) {
    // Answers at once with leaveOnUnload and returns true; the count lets tests check that the
    // page was asked exactly once.
    ++unloadDialogs;
    callback->Continue(leaveOnUnload, {});
    return true;
}

void RecordingClient::OnRenderProcessTerminated(BrowserRef browser, TerminationStatus status) {
    EXPECT_TRUE(CurrentlyOn(TID_UI));
    events.push_back("terminated " + std::to_string(browser->GetIdentifier()) + " " +
                     std::to_string(status));
}

void RecordingClient::OnBeforeDownload(BrowserRef, const DownloadItem&,
                                       const std::string& suggestedName,
                                       std::shared_ptr<BeforeDownloadCallback> callback) {
    EXPECT_TRUE(CurrentlyOn(TID_UI));
    suggestedNames.push_back(suggestedName);
    // With an empty downloadFolder the callback is never continued, though the name is still
    // recorded.
    if (!downloadFolder.empty()) callback->Continue(downloadFolder + "/" + suggestedName, true);
}

void RecordingClient::OnDownloadUpdated(BrowserRef, const DownloadItem& item,
                                        std::shared_ptr<DownloadItemCallback>) {
    EXPECT_TRUE(CurrentlyOn(TID_UI));
    downloadUpdates.push_back(item);
}

bool RecordingClient::OnProcessMessageReceived(BrowserRef browser, ProcessId source,
                                               ProcessMessageRef message) {
    EXPECT_TRUE(CurrentlyOn(TID_UI));
    EXPECT_EQ(source, PID_RENDERER);
    // A message that onMessage claims is not stored; any other is kept in messages. Either way the
    // message counts as handled.
    if (onMessage && onMessage(browser, message)) return true;
    messages.push_back(message);
    return true;
}

void RuntimeFixture::SetUp() {
    ASSERT_TRUE(x_.running()) << "no X server";
    Settings settings;
    settings.cache_path = cache_.path();
    ASSERT_EQ(
        Initialize(settings, std::make_shared<FixtureApp>(contextInitialized_, chromiumSwitches()),
                   renderApp()),
        ErrorCode::kSuccess);
    ASSERT_TRUE(runUntil([this] { return contextInitialized_; }));
}

void RuntimeFixture::TearDown() { Shutdown(); }

bool RuntimeFixture::runUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::function<void()> check;
    bool finished = false;
    // Polls `done` every 10 ms on the UI thread; with the default 20000 ms that is at most about
    // 2000 checks before the deadline ends the wait.
    check = [&] {
        if (done() || std::chrono::steady_clock::now() >= deadline) {
            finished = true;
            QuitMessageLoop();
            return;
        }
        PostDelayedTask(TID_UI, check, 10);
    };
    PostTask(TID_UI, check);
    RunMessageLoop();
    // A quit posted by an earlier check may end the loop early: go on.
    while (!finished) RunMessageLoop();
    // done is asked again, so a timeout returns false unless the condition came true at the last
    // moment.
    return done();
}

void RuntimeFixture::open(const std::string& url, int x, int y, int width, int height) {
    WindowInfo info;
    info.x = x, info.y = y, info.width = width, info.height = height;
    ASSERT_TRUE(BrowserHost::CreateBrowser(info, client_, url, {}));
}

std::string RuntimeFixture::writePage(const std::string& name, const std::string& html) {
    quillora::testing::writeFile(pages_ / name, html);
    return fileUrl(name);
}

}  // namespace quillora::runtime::testing
