// The client callbacks a page causes: pop-ups become browsers of the same
// client, downloads ask the client where to go and report progress, the
// context menu and drags are what the client says, and a renderer that dies
// is reported.
#include "runtime/threads.h"
#include "tests/runtime/e2e/recording_host.h"
#include "tests/runtime/e2e/runtime_fixture.h"

#include <algorithm>

namespace quillora::runtime::testing {
namespace {

using quillora::testing::TempFolder;

class ClientCallbacksTest : public RuntimeFixture {
  protected:
    // Pop-ups are opened by the page's script without a click.
    std::vector<std::string> chromiumSwitches() const override {
        return {"disable-popup-blocking"};
    }

    void SetUp() override {
        RuntimeFixture::SetUp();
        ASSERT_TRUE(RegisterSchemeHandlerFactory("http", "app.test",
                                                 std::make_shared<RecordingFactory>(app_, log_)));
    }

    void page(const std::string& path, const std::string& html) {
        // Routes path on app_ to an HTML answer, leaving the other Answer fields at their
        // defaults.
        ScriptedHost::Answer answer;
        answer.mimeType = "text/html";
        answer.body = html;
        app_->route(path, answer);
    }

    // What the page reported to POST /report, in order.
    std::vector<std::string> reports() const {
        std::vector<std::string> found;
        for (const auto& request : log_->requests()) {
            // uploadStart is the start of the posted body, which is what report() sends, so each
            // entry is the String(t) of one report call, in request order.
            if (request.url == "http://app.test/report") found.push_back(request.uploadStart);
        }
        return found;
    }

    bool eventSeen(const std::string& event) const {
        // True when any recorded client event equals the text exactly. Events are plain strings
        // such as "loadend main" or "close <id>".
        return std::find(client_->events.begin(), client_->events.end(), event) !=
               client_->events.end();
    }

    std::shared_ptr<ScriptedHost> app_ = std::make_shared<ScriptedHost>();
    std::shared_ptr<HostLog> log_ = std::make_shared<HostLog>();
};

// report(t) posts String(t) to /report and returns the fetch promise, so a page can await it. Any
// page that uses it also needs /report routed.
constexpr const char* kReport =
    "<script>function report(t) { return fetch('/report', {method: 'POST', body: String(t)}); "
    "}</script>";

TEST_F(ClientCallbacksTest, PopupsBecomeBrowsersOfTheSameClient) {
    page(
        "/index.html",
        std::string(kReport) +
            "<script>window.open('/popup.html', '_blank', 'popup,width=320,height=240');</script>");
    page("/popup.html",
         std::string(kReport) + "<script>report('popup ' + !!window.opener);</script>");
    // An empty answer for /report is enough, because the tests read the posted body from log_ and
    // not the response.
    app_->route("/report", {});
    open("http://app.test/index.html");
    // Waits for both windows to reach "loadend main" and for the pop-up to report, so the opener's
    // window.open has produced a second browser.
    ASSERT_TRUE(runUntil([this] {
        return !reports().empty() &&
               std::count(client_->events.begin(), client_->events.end(), "loadend main") == 2;
    }));

    // created holds browsers in creation order: the opener first, then the pop-up.
    const BrowserRef opener = client_->created[0];
    const BrowserRef popup = client_->created[1];
    EXPECT_FALSE(opener->IsPopup());
    EXPECT_TRUE(popup->IsPopup());
    EXPECT_FALSE(popup->IsSame(opener));
    // Both hosts return the same client object, so the pop-up was not given a client of its own.
    EXPECT_EQ(popup->GetHost()->GetClient(), opener->GetHost()->GetClient());
    // !!window.opener is true, so the pop-up kept its link to the opener.
    EXPECT_EQ(reports(), std::vector<std::string>{"popup true"});
    // Like every window, the pop-up waits for its load end to be shown.
    EXPECT_EQ(std::count(client_->events.begin(), client_->events.end(), "loadend main"), 2);

    // Force-closes only the pop-up. Its close event carries its own identifier, and none may
    // arrive for the opener.
    popup->GetHost()->CloseBrowser(true);
    EXPECT_TRUE(
        runUntil([&] { return eventSeen("close " + std::to_string(popup->GetIdentifier())); }));
    EXPECT_FALSE(eventSeen("close " + std::to_string(opener->GetIdentifier())));
}

TEST_F(ClientCallbacksTest, DownloadsGoWhereTheClientChoseWithProgress) {
    TempFolder downloads;
    // The client answers the save-path question with this folder.
    client_->downloadFolder = downloads.path();
    // 300 KiB (307200 bytes) cycling through a..z, so index 27 is 'b'. The file is large enough to
    // check progress and is compared byte for byte at the end.
    std::string body(300 * 1024, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
    ScriptedHost::Answer file;
    file.mimeType = "application/zip";
    // The attachment disposition turns the load into a download and supplies a.zip, the name the
    // client is offered.
    file.headers.push_back({"Content-Disposition", "attachment; filename=\"a.zip\""});
    file.body = body;
    app_->route("/a.zip", file);
    // Clicking the link from script starts the download as soon as the page runs.
    page("/index.html",
         "<a id=get "
         "href='/a.zip'>a.zip</a><script>document.getElementById('get').click();</script>");
    open("http://app.test/index.html");
    // Waits until the last update is a completed one. If it never comes, the streamed message
    // prints how many updates arrived.
    ASSERT_TRUE(runUntil([this] {
        return !client_->downloadUpdates.empty() && client_->downloadUpdates.back().IsComplete();
    })) << client_->downloadUpdates.size()
        << " updates";

    // The client was asked exactly once, with the name taken from Content-Disposition.
    EXPECT_EQ(client_->suggestedNames, std::vector<std::string>{"a.zip"});
    const DownloadItem& last = client_->downloadUpdates.back();
    EXPECT_EQ(last.GetPercentComplete(), 100);
    // fullPath is the client's folder joined with the suggested name.
    EXPECT_EQ(last.fullPath, downloads / "a.zip");
    EXPECT_EQ(last.suggestedFileName, "a.zip");
    // Every update, not just the last, keeps its percent within 0..100. SCOPED_TRACE names the
    // received byte count of any update that fails.
    for (const auto& update : client_->downloadUpdates) {
        SCOPED_TRACE(update.receivedBytes);
        EXPECT_GE(update.GetPercentComplete(), 0);
        EXPECT_LE(update.GetPercentComplete(), 100);
    }
    EXPECT_EQ(quillora::testing::readFile(downloads / "a.zip"), body);
}

// Where the client's name is taken, a finished download goes to the next
// free name ("a (1).txt"), as a second download of one name does in a
// browser: a user's file is never replaced.
TEST_F(ClientCallbacksTest, DownloadsNeverReplaceAFile) {
    TempFolder downloads;
    client_->downloadFolder = downloads.path();
    // A file the user already has under the suggested name.
    quillora::testing::writeFile(downloads / "a.txt", "the user's own");
    ScriptedHost::Answer file;
    file.mimeType = "text/plain";
    file.headers.push_back({"Content-Disposition", "attachment; filename=\"a.txt\""});
    file.body = "downloaded";
    app_->route("/a.txt", file);
    page("/index.html",
         "<a id=get href='/a.txt'>a.txt</a>"
         "<script>document.getElementById('get').click();</script>");
    // Counts the completed updates so far; each finished download adds one.
    auto completed = [this] {
        return std::count_if(client_->downloadUpdates.begin(), client_->downloadUpdates.end(),
                             [](const DownloadItem& item) { return item.IsComplete(); });
    };
    // One download per load of the page: Chromium asks before a page's
    // second download without a gesture.
    for (long count = 1; count <= 2; ++count) {
        open("http://app.test/index.html");
        // Waiting for exactly count completions keeps the two downloads apart, so the second
        // starts only after the first is saved.
        ASSERT_TRUE(runUntil([&] { return completed() == count; })) << completed();
    }
    std::vector<std::string> savedAs;
    for (const auto& update : client_->downloadUpdates) {
        if (update.IsComplete()) savedAs.push_back(update.fullPath);
    }
    // The first download goes to a (1).txt because a.txt exists. The second goes to a (2).txt
    // because a (1).txt then exists too.
    EXPECT_EQ(savedAs,
              (std::vector<std::string>{downloads / "a (1).txt", downloads / "a (2).txt"}));
    EXPECT_EQ(quillora::testing::readFile(downloads / "a.txt"), "the user's own");
    EXPECT_EQ(quillora::testing::readFile(downloads / "a (1).txt"), "downloaded");
    EXPECT_EQ(quillora::testing::readFile(downloads / "a (2).txt"), "downloaded");
}

// A download that cannot be put where the client chose (its folder is gone)
// is reported interrupted, not complete, and its bytes stay where Chromium
// wrote them.
TEST_F(ClientCallbacksTest, ADownloadThatCannotBeSavedIsReportedAndKept) {
    TempFolder downloads;
    // A subfolder that is never created, so the chosen path cannot be written.
    client_->downloadFolder = downloads / "gone";
    ScriptedHost::Answer file;
    file.mimeType = "text/plain";
    file.headers.push_back({"Content-Disposition", "attachment; filename=\"b.txt\""});
    file.body = "keep these bytes";
    app_->route("/b.txt", file);
    page("/index.html",
         "<a id=get href='/b.txt'>b.txt</a>"
         "<script>document.getElementById('get').click();</script>");
    open("http://app.test/index.html");
    ASSERT_TRUE(runUntil([this] {
        // isInProgress being false on the last update marks the end either way, completed or
        // interrupted, so the wait does not assume which.
        return !client_->downloadUpdates.empty() && !client_->downloadUpdates.back().isInProgress;
    }));
    const DownloadItem& last = client_->downloadUpdates.back();
    EXPECT_TRUE(last.IsInterrupted());
    EXPECT_FALSE(last.IsComplete());
    // The reported path lies under the fixture's cache folder, and the bytes are still readable
    // there.
    EXPECT_NE(last.fullPath.find(cache_.path()), std::string::npos) << last.fullPath;
    EXPECT_EQ(quillora::testing::readFile(last.fullPath), "keep these bytes");
}

// The menu and the drag are asked for by synthetic events: the runtime
// answers them in the page, before the page's own listeners.
TEST_F(ClientCallbacksTest, ContextMenuAndDragsAreWhatTheClientSays) {
    // The page dispatches one contextmenu event and three drag events carrying a file, then
    // reports "defaultPrevented|names its own listeners saw". If the script fails, window.onerror
    // reports the error instead of that line.
    page("/index.html", std::string(kReport) + R"(<script>
      window.onerror = (m) => report('error ' + m);
      const seen = [];
      for (const name of ['contextmenu', 'dragenter', 'dragover', 'drop']) document.addEventListener(name, () => seen.push(name));
      const menu = new MouseEvent('contextmenu', {bubbles: true, cancelable: true, clientX: 5, clientY: 6});
      document.documentElement.dispatchEvent(menu);
      const data = new DataTransfer(); data.items.add(new File(['x'], 'x.txt'));
      const drops = ['dragenter', 'dragover', 'drop'].map(name => {
        const e = new DragEvent(name, {bubbles: true, cancelable: true, dataTransfer: data}); document.documentElement.dispatchEvent(e); return e; });
      report([menu.defaultPrevented, seen.join(' ')].join('|'));
    </script>)");
    app_->route("/report", {});
    struct Case {
        bool emptyMenu;
        bool refuseDrags;
        std::string pageSaw;
    };
    // With emptyMenu the menu event is prevented and its listener never runs. With refuseDrags
    // none of the drag listeners run. For example, {true, false} gives "true|dragenter dragover
    // drop".
    const std::vector<Case> cases{
        {true, true, "true|"},
        {false, false, "false|contextmenu dragenter dragover drop"},
        {true, false, "true|dragenter dragover drop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.emptyMenu ? "empty menu" : "menu kept") +
                     (c.refuseDrags ? ", drags refused" : ""));
        // Counting reports before the load lets the wait below catch exactly the one this load
        // adds.
        const std::size_t before = reports().size();
        client_->emptyMenu = c.emptyMenu;
        client_->refuseDrags = c.refuseDrags;
        // Cleared so the size check below counts only this load's drags.
        client_->drags.clear();
        open("http://app.test/index.html");
        ASSERT_TRUE(runUntil([&] { return reports().size() == before + 1; }));
        EXPECT_EQ(reports().back(), c.pageSaw);
        // One drag per load in every case: the client is asked once for the three drag events, and
        // the data is a file.
        ASSERT_EQ(client_->drags.size(), 1u);
        EXPECT_TRUE(client_->drags[0].isFile);
    }
}

TEST_F(ClientCallbacksTest, ADeadRendererIsReported) {
    page("/index.html", "<p>alive</p>");
    open("http://app.test/index.html");
    ASSERT_TRUE(runUntil([this] { return eventSeen("loadend main"); }));
    const BrowserRef browser = client_->created.at(0);
    browser->GetMainFrame()->LoadURL("chrome://crash");
    const std::string expected = "terminated " + std::to_string(browser->GetIdentifier()) + " " +
                                 std::to_string(TS_PROCESS_CRASHED);
    // On failure, prints every event the client recorded.
    EXPECT_TRUE(runUntil([&] { return eventSeen(expected); }))
        << ::testing::PrintToString(client_->events);
}

}  // namespace
}  // namespace quillora::runtime::testing
