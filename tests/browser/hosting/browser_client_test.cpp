/*
 * Drives the browser client through the recording fixture. It checks when the message loop quits,
 * given open browsers, keep-alive tokens and update-check callbacks, and which effects opening and
 * closing windows produce. It also checks how page messages, load errors, renderer crashes,
 * dialogs, menus, drops, quota requests and downloads are answered. Table-driven tests reset the
 * client between cases, so quits and effects are counted per case.
 */
#include "browser/hosting/browser_client.h"

#include <filesystem>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "browser/hosting/url_builder.h"
#include "runtime/load_handler.h"
#include "tests/browser/hosting/browser_client_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

using testing::BrowserClientFixture;
using testing::ScopedEnv;
using testing::TempFolder;

class BrowserClientTest : public BrowserClientFixture {
  protected:
    // Runs "open N", "close N", "add NAME", "release NAME", and the update
    // checker's callbacks "found", "later" (cancelled) and "install".
    void run(const std::vector<std::string>& steps) {
        // Steps run in order; a verb that matches none of the branches does nothing.
        for (const std::string& step : steps) {
            std::istringstream words(step);
            std::string verb, argument;
            words >> verb >> argument;
            if (verb == "open") browsers[argument] = openBrowser(std::stoi(argument));
            if (verb == "close") {
                // Closing a number that was never opened makes a fresh browser with that id, so
                // the client is told of a close for a browser it does not list.
                auto browser = browsers.count(argument) ? browsers[argument]
                                                        : makeBrowser(std::stoi(argument));
                client->OnBeforeClose(browser);
            }
            if (verb == "add") client->addKeepAlive(argument);
            if (verb == "release") client->releaseKeepAlive(argument);
            if (verb == "found") updates->onUpdateFound();
            if (verb == "later") updates->onUpdateReleased();
            if (verb == "install") updates->onShutdownRequest();
        }
    }

    // Browsers opened by `run`, keyed by the step's argument text, so that a later close of that
    // number reuses the same object.
    std::map<std::string, runtime::BrowserRef> browsers;
};

// Whichever of the browser list and the token list empties last ends the
// loop; the router lives exactly while a browser is open.
TEST_F(BrowserClientTest, TheLoopEndsWhenTheLastBrowserAndTheLastTokenAreGone) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        std::size_t quits;
        bool routerAtEnd;
    };
    // In "a name not held only checks again", the close quits once and releasing an unheld name
    // checks again with both lists still empty, giving 2 quits. In the duplicate case one of the
    // two identical tokens is still held after a single release, so there is no quit.
    const Case cases[] = {
        {"last window closed", {"open 1", "close 1"}, 1, false},
        // A found update's question outlives its window.
        {"token held past the window", {"open 1", "found", "close 1"}, 0, false},
        {"token released after the window", {"open 1", "found", "close 1", "later"}, 1, false},
        {"update installed after the window", {"open 1", "found", "close 1", "install"}, 1, false},
        {"token released while a window is open", {"open 1", "found", "later"}, 0, true},
        // A check that finds its update only after the window closed was
        // cancelled with it: its find holds nothing.
        {"found after the window", {"open 1", "close 1", "found"}, 1, false},
        {"a token added by hand past the window",
         {"open 1", "add WinSparkle", "close 1", "release WinSparkle"},
         1,
         false},
        {"first of two windows", {"open 1", "open 2", "close 1"}, 0, true},
        {"second of two windows", {"open 1", "open 2", "close 2", "close 1"}, 1, false},
        {"duplicate tokens need two releases",
         {"open 1", "add WinSparkle", "add WinSparkle", "close 1", "release WinSparkle"},
         0,
         false},
        {"a name not held only checks again", {"open 1", "close 1", "release other"}, 2, false},
        {"a name not held keeps the held one", {"add WinSparkle", "release other"}, 0, false},
        {"a browser that is not in the list", {"open 1", "close 7"}, 0, true},
        {"a new window after the list emptied",
         {"open 1", "add WinSparkle", "close 1", "open 2"},
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // resetClient closes the previous case's browsers and supplies a new hold, and clearing
        // `browsers` drops the old references, so nothing carries over between cases.
        resetClient();
        browsers.clear();
        run(c.steps);
        EXPECT_EQ(count("quit"), c.quits);
        // routerAtEnd is true exactly where some browser is still open; in the "close 7" case
        // browser 1 stays listed, so there is no quit either.
        EXPECT_EQ(client->hasRouter(), c.routerAtEnd);
    }
}

// The last window's close also goes to the update checks: those that have
// found nothing yet are cancelled (see the loop's cases above).
TEST_F(BrowserClientTest, EveryNewWindowIsSetUpAndEveryClosedOneReplaysTheNotices) {
    run({"open 1", "open 2", "close 1", "close 2"});
    // Setup comes as each window is created and a replay as each one closes; only the last close
    // adds the cancelling of update checks before the quit.
    EXPECT_EQ(effects, (std::vector<std::string>{"setup 1", "setup 2", "replay", "replay",
                                                 "cancel updates", "quit"}));
}

TEST_F(BrowserClientTest, CloseAllClosesEveryOpenBrowserOnTheUiThread) {
    run({"open 1", "open 2", "open 3", "close 2"});
    effects.clear();
    // Browser 2 was closed before, so only 1 and 3 are asked to close, forced as requested.
    client->closeAllBrowsers(true);
    EXPECT_EQ(effects, (std::vector<std::string>{"close 1 forced", "close 3 forced"}));

    // From another thread the call goes over to the UI thread first.
    effects.clear();
    // The call runs on the IO thread and waits for it, but nothing is recorded until the test's UI
    // thread runs the task it posted.
    threads.runAndWait(runtime::TID_IO, [this] { client->closeAllBrowsers(false); });
    EXPECT_TRUE(effects.empty());
    runPostedTasks();
    EXPECT_EQ(effects, (std::vector<std::string>{"close 1", "close 3"}));
}

TEST_F(BrowserClientTest, PageMessagesCloseTheirOwnWindowOrOpenAnAddress) {
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        bool handled;
        std::vector<std::string> effects;
    };
    // closeConfigurator ignores any arguments and closes the sending browser. openUrl without an
    // argument still opens, with an empty address. Unknown names return false and produce nothing.
    const Case cases[] = {
        {"closeConfigurator", {}, true, {"close 1"}},
        {"closeConfigurator", {"ignored"}, true, {"close 1"}},
        {"openUrl", {"https://example.com/a"}, true, {"open https://example.com/a"}},
        {"openUrl", {}, true, {"open "}},
        {"CloseConfigurator", {}, false, {}},  // names are case-sensitive
        {"somethingElse", {}, false, {}},
    };
    const auto browser = openBrowser(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        effects.clear();
        auto message = runtime::ProcessMessage::Create(c.name);
        for (std::size_t i = 0; i < c.arguments.size(); ++i)
            message->GetArgumentList().SetString(i, c.arguments[i]);
        EXPECT_EQ(client->OnProcessMessageReceived(browser, runtime::PID_RENDERER, message),
                  c.handled);
        EXPECT_EQ(effects, c.effects);
    }
}

TEST_F(BrowserClientTest, EveryLoadEndShowsTheWindow) {
    const auto browser = openBrowser(4);
    effects.clear();
    // Both a 404 and a status of 0 show the window, so showing does not depend on the status.
    client->OnLoadEnd(browser, browser->GetMainFrame(), 404);
    client->OnLoadEnd(browser, browser->GetMainFrame(), 0);
    EXPECT_EQ(effects, (std::vector<std::string>{"show 4", "show 4"}));
}

// The error page replaces every failed load but a cancelled one, and never
// itself: a missing error page would otherwise be loaded for ever.
TEST_F(BrowserClientTest, AFailedLoadShowsTheErrorPageOnce) {
    const auto browser = openBrowser(1);
    const std::string unresolved = buildErrorUrl(-105, "ERR_NAME_NOT_RESOLVED");
    const std::string refused = buildErrorUrl(-102, "ERR_CONNECTION_REFUSED");
    ASSERT_FALSE(unresolved.empty());
    struct Case {
        int code;
        std::string text, failedUrl;
        std::vector<std::string> effects;
    };
    // An aborted load loads nothing. The last two cases fail on the error page's own address, once
    // exactly and once with the query cut off and a fragment added; neither loads the error page
    // again.
    const Case cases[] = {
        {runtime::ERR_ABORTED, "ERR_ABORTED", "https://example.com/", {}},
        {-105, "ERR_NAME_NOT_RESOLVED", "https://example.com/", {"load " + unresolved}},
        {-102, "ERR_CONNECTION_REFUSED", "http://127.0.0.1:1/", {"load " + refused}},
        {-6, "ERR_FILE_NOT_FOUND", unresolved, {}},
        {-6, "ERR_FILE_NOT_FOUND", refused.substr(0, refused.find('?')) + "#/x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " " + c.failedUrl);
        effects.clear();
        client->OnLoadError(browser, browser->GetMainFrame(), c.code, c.text, c.failedUrl);
        EXPECT_EQ(effects, c.effects);
    }
}

TEST_F(BrowserClientTest, OnlyACrashedRendererIsReported) {
    const auto browser = openBrowser(1);
    // Of these three statuses exactly one produces a report, so the count is 1.
    for (const auto status : {runtime::TS_ABNORMAL_TERMINATION, runtime::TS_PROCESS_WAS_KILLED,
                              runtime::TS_PROCESS_CRASHED}) {
        client->OnRenderProcessTerminated(browser, status);
    }
    EXPECT_EQ(count("crash report"), 1u);
}

TEST_F(BrowserClientTest, PagesCannotKeepTheirWindowOrAskForAMenuOrADrop) {
    const auto browser = openBrowser(1);
    std::optional<bool> leave;
    // The callback runs before OnBeforeUnloadDialog returns, so `leave` is already set when it is
    // checked.
    const bool answered = client->OnBeforeUnloadDialog(
        browser, "Leave?", false,
        std::make_shared<runtime::JSDialogCallback>(
            [&](bool success, const std::string&) { leave = success; }));
    EXPECT_TRUE(answered);
    EXPECT_EQ(leave, false);  // the page stays, without a dialog

    runtime::MenuModel menu;
    // With empty parameters, the menu is expected to have no items left after the call.
    client->OnBeforeContextMenu(browser, browser->GetMainFrame(), {}, menu);
    EXPECT_EQ(menu.GetCount(), 0u);
    EXPECT_TRUE(
        client->OnDragEnter(browser, runtime::DragData{true, false}, runtime::DRAG_OPERATION_COPY));

    std::optional<bool> granted;
    // A 1 MiB quota request is answered at once, and the callback grants it.
    EXPECT_TRUE(client->OnQuotaRequest(
        browser, "https://example.com", 1 << 20,
        std::make_shared<runtime::RequestCallback>([&](bool allow) { granted = allow; })));
    EXPECT_EQ(granted, true);
}

TEST_F(BrowserClientTest, DownloadsGoToTheDownloadsFolderElseTheDesktop) {
    TempFolder home;
    // HOME and XDG_CONFIG_HOME point into a temporary folder, so the download folder is chosen
    // only from directories the test creates.
    ScopedEnv homeVariable("HOME", home.path());
    ScopedEnv config("XDG_CONFIG_HOME", home / "config");
    const auto browser = openBrowser(1);
    auto chosen = [&](const std::string& suggested) {
        std::string path;
        client->OnBeforeDownload(browser, {}, suggested,
                                 std::make_shared<runtime::BeforeDownloadCallback>(
                                     [&](const std::string& where, bool) { path = where; }));
        return path;
    };
    // With no Downloads folder yet, the Desktop path is returned, even though no Desktop folder
    // exists.
    EXPECT_EQ(chosen("a.zip"), home / "Desktop/a.zip");
    std::filesystem::create_directories(home / "Downloads");
    EXPECT_EQ(chosen("a.zip"), home / "Downloads/a.zip");

    // The user's own choice of folders is honoured.
    std::filesystem::create_directories(home / "Fetched");
    std::filesystem::create_directories(home / "config");
    // The download entry in user-dirs.dirs, with $HOME expanded, wins over the Downloads folder
    // that now exists.
    testing::writeFile(home / "config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    EXPECT_EQ(chosen("a.zip"), home / "Fetched/a.zip");
    // A name from the page cannot climb out of the folder.
    EXPECT_EQ(chosen("../../.bashrc"), home / "Fetched/.bashrc");
    EXPECT_EQ(chosen(".."), home / "Fetched/download");
}

// "Completed!" only for a download that was saved; one that could not be
// saved is an error line saying where its bytes are.
TEST_F(BrowserClientTest, ADownloadIsLoggedCompleteOnlyWhenSaved) {
    const auto browser = openBrowser(1);
    runtime::DownloadItem saved;
    saved.suggestedFileName = "a.txt";
    saved.fullPath = "/home/u/Downloads/a (1).txt";
    saved.isInProgress = false;
    saved.isComplete = true;
    runtime::DownloadItem failed = saved;
    failed.isComplete = false;
    failed.isInterrupted = true;
    failed.fullPath = "/cache/Downloads-pending/guid";
    // The saved item logs a progress line, a completion line and its final path; the failed item
    // logs a single error line naming the pending path.
    const std::tuple<const char*, runtime::DownloadItem, std::vector<std::string>> cases[] = {
        {"saved",
         saved,
         {"OnDownloadUpdated 100", "OnDownloadUpdated Completed!",
          "Download saved as /home/u/Downloads/a (1).txt"}},
        {"failed",
         failed,
         {"Download of a.txt failed: it could not be saved; its bytes are kept in "
          "/cache/Downloads-pending/guid"}},
    };
    for (const auto& [name, item, lines] : cases) {
        SCOPED_TRACE(name);
        // A capture is made per case, so only that case's lines are compared.
        const testing::LogCapture log;
        client->OnDownloadUpdated(browser, item,
                                  std::make_shared<runtime::DownloadItemCallback>([] {}));
        EXPECT_EQ(log.lines(), lines);
    }
}

}  // namespace
}  // namespace quillora
