// Loads and closes end to end: the browser's own error numbers for failed
// loads, and forced and non-forced closes of a page with an unload handler.
#include "tests/runtime/e2e/runtime_fixture.h"
#include "tests/support/loopback_port.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace quillora::runtime::testing {
namespace {

using LifecycleTest = RuntimeFixture;

TEST_F(LifecycleTest, FailedLoadsReportTheBrowsersErrorNumbers) {
    struct Case {
        std::string url;
        int code;
        std::string text;
    };
    const std::vector<Case> cases{
        {"http://127.0.0.1:" + std::to_string(quillora::testing::unusedLoopbackPort()) + "/", -102,
         "ERR_CONNECTION_REFUSED"},
        {"http://no-such-host.invalid/", -105, "ERR_NAME_NOT_RESOLVED"},
    };
    // A browser of an earlier case may report its failure again later, so
    // each case looks for the report of its own address.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        client_->loadErrors.clear();
        open(c.url);
        auto report = [&] {
            return std::find_if(client_->loadErrors.begin(), client_->loadErrors.end(),
                                [&](const auto& error) { return error.url == c.url; });
        };
        ASSERT_TRUE(runUntil([&] { return report() != client_->loadErrors.end(); }));
        EXPECT_EQ(report()->code, c.code);
        EXPECT_EQ(report()->text, c.text);
    }
}

TEST_F(LifecycleTest, NonForcedCloseAsksThePageAndForcedCloseDoesNot) {
    const std::string url = writePage(
        "index.html",
        "<body style='height:100%'><script>addEventListener('beforeunload', function (e) {"
        " e.preventDefault(); e.returnValue = 'stay'; });</script></body>");
    for (bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "the client lets the page go" : "the client keeps the page");
        client_->events.clear();
        client_->created.clear();
        client_->unloadDialogs = 0;
        client_->leaveOnUnload = leave;
        open(url, 0, 0, 640, 480);
        ASSERT_TRUE(
            runUntil([this] { return client_->events.size() >= 2; }));  // created, loaded, shown
        // Chromium asks the page only after the user interacted with it.
        ASSERT_TRUE(runUntil([this] { return x_.run("xdotool mousemove 100 100 click 1") == 0; }));
        BrowserRef browser = client_->created.at(0);
        const std::string closed = "close " + std::to_string(browser->GetIdentifier());
        auto isClosed = [&] {
            return std::count(client_->events.begin(), client_->events.end(), closed) == 1;
        };
        // The click may arrive after the close request: ask until the page is asked.
        ASSERT_TRUE(runUntil([&] {
            if (client_->unloadDialogs == 0 && !isClosed()) browser->GetHost()->CloseBrowser(false);
            return client_->unloadDialogs > 0 || isClosed();
        }));
        EXPECT_EQ(client_->unloadDialogs, 1);
        if (leave) {
            ASSERT_TRUE(runUntil(isClosed));
        } else {
            EXPECT_FALSE(isClosed());
            browser->GetHost()->CloseBrowser(true);
            ASSERT_TRUE(runUntil(isClosed));
            EXPECT_EQ(client_->unloadDialogs, 1);
        }
        auto doClose = std::find(client_->events.begin(), client_->events.end(), "doclose");
        ASSERT_NE(doClose, client_->events.end());
        EXPECT_EQ(*(doClose + 1), closed);  // DoClose comes right before OnBeforeClose
    }
}

// Chromium gone by itself (crashed, killed) takes its windows with it: each
// open browser is reported closed (the program's quit rule then ends the
// run, where it would otherwise wait for browsers that can never come).
TEST_F(LifecycleTest, ChromiumEndingByItselfReportsItsBrowsersClosed) {
    open(writePage("index.html", "<p>page</p>"));
    auto seen = [this](const std::string& event) {
        return std::any_of(client_->events.begin(), client_->events.end(),
                           [&](const std::string& e) { return e.starts_with(event); });
    };
    ASSERT_TRUE(runUntil([&] { return seen("loadend main"); }));
    const int chromium = ChromiumProcessId();
    ASSERT_GT(chromium, 0);

    ::kill(chromium, SIGKILL);
    EXPECT_TRUE(runUntil([&] { return seen("close "); }));
}

}  // namespace
}  // namespace quillora::runtime::testing
