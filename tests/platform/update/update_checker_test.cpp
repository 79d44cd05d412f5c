/*
 * Runs the process-wide update checker against a local HTTP server that serves an appcast feed,
 * with a sandboxed registry and DISPLAY unset. Each callback (found, cancelled, error, shutdown)
 * appends its name to a mutex-guarded list. The tests drain that list only after
 * updateCheckerCleanup, so it holds every callback of the checks that ran, in order. The answer to
 * the update prompt comes from an environment variable set per case. A typical case sets a route,
 * then runs init, one check with UI and cleanup, and compares the recorded sequence.
 */
#include "platform/update/update_checker.h"

#include <ctime>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/thread_annotations.h"
#include "tests/support/background_process.h"
#include "tests/support/http_server.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

using quillora::testing::HttpServer;
using quillora::testing::RegistrySandbox;
using quillora::testing::ScopedEnv;

// Guards gCalls: callbacks append to it while the test thread drains it.
platform::Mutex gMutex;
std::vector<std::string> gCalls GUARDED_BY(gMutex);

void record(const char* name) {
    platform::MutexLock lock(gMutex);
    gCalls.push_back(name);
}

// The callbacks record on the checker's thread.
std::vector<std::string> takeCalls() {
    platform::MutexLock lock(gMutex);
    // std::exchange returns the recorded names and leaves the list empty, so each call sees only
    // what arrived since the previous one.
    return std::exchange(gCalls, {});
}

// Builds a minimal RSS feed with one item whose sparkle:version attribute carries the version
// under test.
std::string feedWith(const std::string& version) {
    return "<rss><channel><item><title>Release</title><enclosure url=\"x\" sparkle:version=\"" +
           version + "\"/></item></channel></rss>";
}

// Each test starts the process-wide checker on a feed of its own and stops
// it (which waits for queued checks) before looking at the callbacks.
class UpdateCheckerTest : public ::testing::Test {
  protected:
    // Drains names left over from an earlier test. Then it points the checker at this test's
    // server and sets the installed version 1.0.1028-beta, which feed versions are compared
    // against.
    void SetUp() override {
        (void)takeCalls();
        updateCheckerSetAppcastUrl(server.origin() + "/v2/installer/latest/appcast-win.xml");
        updateCheckerSetAppDetails("Orvane Games", "Quillora", "1.0.1028-beta");
        updateCheckerSetUpdateCheckInterval(3600);
        updateCheckerSetUpdateCancelledCallback([] { record("cancelled"); });
        updateCheckerSetDidFindUpdateCallback([] { record("found"); });
        updateCheckerSetErrorCallback([] { record("error"); });
        updateCheckerSetShutdownRequestCallback([] { record("shutdown"); });
    }
    // Runs one whole check: init starts the checker, the UI check queues work, and cleanup stops
    // it. When takeCalls runs, every callback of that check has already fired.
    std::vector<std::string> checkWithUi() {
        updateCheckerInit();
        updateCheckerCheckUpdateWithUi();
        updateCheckerCleanup();
        return takeCalls();
    }

    RegistrySandbox registry;
    // DISPLAY stays unset for the whole test, so the prompt's answer can only come from the
    // environment.
    ScopedEnv noDisplay{"DISPLAY", std::nullopt};
    HttpServer server;
};

TEST_F(UpdateCheckerTest, ACheckReportsThroughTheCallbacks) {
    struct Case {
        std::string feedVersion;
        int status;
        std::optional<std::string> answer;
        std::vector<std::string> calls;
    };
    // 1.0.1100 is newer than 1.0.1028-beta, so it is found. The same version or a lower one
    // (1.0.1000) reports nothing, and a 404 reports only an error whatever the answer.
    const Case cases[] = {
        {"1.0.1100", 200, "install", {"found", "shutdown"}},
        {"1.0.1100", 200, "later", {"found", "cancelled"}},
        {"1.0.1100", 200, std::nullopt, {"found", "cancelled"}},  // nobody to ask: later
        {"1.0.1028-beta", 200, "install", {}},                    // up to date
        {"1.0.1000", 200, "install", {}},
        {"1.0.1100", 404, "install", {"error"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feedVersion + " " + std::to_string(c.status) + " " + c.answer.value_or("-"));
        (void)takeCalls();
        server.route("/v2/installer/latest/appcast-win.xml", c.status, feedWith(c.feedVersion));
        // A nullopt answer leaves the variable unset for this case, which behaves like answering
        // later.
        ScopedEnv answer("QUILLORA_UPDATE_ANSWER", c.answer);
        EXPECT_EQ(checkWithUi(), c.calls);
    }
}

// Three different failures each give exactly one error callback: a body that is not a feed, a port
// where nothing listens, and a URL that is not HTTP.
TEST_F(UpdateCheckerTest, AFeedWithoutVersionsOrAnUnreachableServerIsAnError) {
    server.route("/v2/installer/latest/appcast-win.xml", 200, "<html>maintenance</html>");
    EXPECT_EQ(checkWithUi(), std::vector<std::string>{"error"});
    (void)takeCalls();
    updateCheckerSetAppcastUrl("http://127.0.0.1:1/feed.xml");
    EXPECT_EQ(checkWithUi(), std::vector<std::string>{"error"});
    (void)takeCalls();
    updateCheckerSetAppcastUrl("file:///etc/passwd");
    EXPECT_EQ(checkWithUi(), std::vector<std::string>{"error"});
}

// The feed never comes: without the cancel the check would end in an error
// once the download timed out.
TEST_F(UpdateCheckerTest, ACancelledCheckStopsItsDownloadAndCallsNothing) {
    // The route takes the request but never answers, so the first check stays blocked in its
    // download.
    server.stall("/v2/installer/latest/appcast-win.xml");
    updateCheckerInit();
    updateCheckerCheckUpdateWithUi();
    updateCheckerCheckUpdateWithUi();  // queued behind the first
    // Waits until the first check's request is in flight. The cancel then hits a running download
    // and also drops the queued second check, so the request count stays at 1.
    ASSERT_TRUE(quillora::testing::eventually([&] { return server.requestCount() == 1; }));
    updateCheckerCancelChecks();
    updateCheckerCleanup();
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(takeCalls().empty());

    // Later checks run as usual.
    server.route("/v2/installer/latest/appcast-win.xml", 200, feedWith("1.0.1100"));
    ScopedEnv answer("QUILLORA_UPDATE_ANSWER", "later");
    EXPECT_EQ(checkWithUi(), (std::vector<std::string>{"found", "cancelled"}));
}

// Release notes of any length are read, and the 4 MiB bound holds.
TEST_F(UpdateCheckerTest, AFeedWithLongReleaseNotesIsRead) {
    struct Case {
        std::size_t notes;
        std::vector<std::string> calls;
    };
    // 3 MiB of notes fits under the 4 MiB bound and 5 MiB exceeds it, so only the last case ends
    // in an error.
    const Case cases[] = {{60000, {"found", "cancelled"}},
                          {300000, {"found", "cancelled"}},
                          {3 * 1024 * 1024, {"found", "cancelled"}},
                          {5 * 1024 * 1024, {"error"}}};
    ScopedEnv answer("QUILLORA_UPDATE_ANSWER", "later");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes);
        (void)takeCalls();
        server.route("/v2/installer/latest/appcast-win.xml", 200,
                     "<rss><channel><item><title>Release</title><description>" +
                         std::string(c.notes, 'n') +
                         "</description><enclosure url=\"x\" sparkle:version=\"1.0.1100\"/>"
                         "</item></channel></rss>");
        EXPECT_EQ(checkWithUi(), c.calls);
    }
}

TEST_F(UpdateCheckerTest, TheAutomaticCheckChoiceIsKeptInTheUserHive) {
    // Reads 0 because the registry sandbox starts empty. The stored DWORD lives under the Updates
    // key named after the company and product given in SetUp.
    EXPECT_EQ(updateCheckerGetAutomaticCheckForUpdates(), 0);
    updateCheckerSetAutomaticCheckForUpdates(1);
    EXPECT_EQ(updateCheckerGetAutomaticCheckForUpdates(), 1);
    EXPECT_NE(RegistrySandbox::readText(registry.userHive())
                  .find("[HKEY_CURRENT_USER\\Software\\Orvane Games\\Quillora\\Updates]\n"
                        "\"CheckForUpdates\"=dword:00000001"),
              std::string::npos);
    updateCheckerSetAutomaticCheckForUpdates(0);
    EXPECT_EQ(updateCheckerGetAutomaticCheckForUpdates(), 0);
}

// Init starts a silent check only when automatic checks are on and no check ran within the
// interval set in SetUp.
TEST_F(UpdateCheckerTest, StartingChecksSilentlyOnlyWhenAutomaticAndDue) {
    server.route("/v2/installer/latest/appcast-win.xml", 200, feedWith("1.0.1100"));
    ScopedEnv answer("QUILLORA_UPDATE_ANSWER", "later");
    updateCheckerInit();  // automatic checks are off
    updateCheckerCleanup();
    EXPECT_EQ(server.requestCount(), 0);

    updateCheckerSetAutomaticCheckForUpdates(1);
    updateCheckerInit();  // never checked before: due
    updateCheckerCleanup();
    EXPECT_EQ(server.requestCount(), 1);
    // A silent check still reports through the same callbacks: found, then cancelled, because the
    // answer is later.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"found", "cancelled"}));

    updateCheckerInit();  // checked a moment ago: not due
    updateCheckerCleanup();
    EXPECT_EQ(server.requestCount(), 1);
}

}  // namespace
}  // namespace quillora::platform
