/*
 * Feeds UpdateHold sequences of update-checker events and checks two things: the keep-alive and
 * close calls it makes on a recording client, and whether it still holds the program. run maps
 * step names onto onUpdateFound, onUpdateReleased, onShutdownRequest and onWindowsClosed, keeping
 * the last answer of onWindowsClosed. A found update adds one named keep-alive, and its end
 * releases it. Once the test drops its only pointer to the client, a find holds nothing. An event
 * raised on another thread reaches the client only when the UI thread runs.
 */
#include "browser/queries/update_hold.h"

#include <gtest/gtest.h>

#include "runtime/threads.h"

namespace quillora {
namespace {

// Records each call as text, so a case can compare the whole sequence, including its order and the
// force flag of closeAllBrowsers.
class RecordingClient : public KeepAliveClient {
  public:
    void addKeepAlive(const std::string& name) override { calls.push_back("add " + name); }
    void releaseKeepAlive(const std::string& name) override { calls.push_back("release " + name); }
    void closeAllBrowsers(bool force) override {
        calls.push_back(force ? "close all forced" : "close all");
    }
    std::vector<std::string> calls;
};

class UpdateHoldTest : public ::testing::Test {
  protected:
    void run(const std::vector<std::string>& steps) {
        for (const std::string& step : steps) {
            if (step == "found") hold.onUpdateFound();
            if (step == "released") hold.onUpdateReleased();
            if (step == "shutdown") hold.onShutdownRequest();
            // Only this step returns a value: true lets the checks be cancelled, and false means a
            // found update is still pending.
            if (step == "windows closed") cancelChecks = hold.onWindowsClosed();
        }
    }

    runtime::RuntimeThreads threads;  // the test runs on the UI thread
    std::shared_ptr<RecordingClient> client = std::make_shared<RecordingClient>();
    UpdateHold hold;
    bool cancelChecks = false;  // the last answer of onWindowsClosed
};

TEST_F(UpdateHoldTest, AFoundUpdateHoldsTheClientUntilCancelledFailedOrInstalled) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        std::vector<std::string> calls;
        bool heldAtEnd;
    };
    // Each find adds the keep-alive once and its end releases it once. An install, the shutdown
    // step, also forces all browsers closed. Release or shutdown with nothing found makes no call,
    // and a second release makes no second call.
    const Case cases[] = {
        {"found", {"found"}, {"add WinSparkle"}, true},
        {"found, then cancelled or failed",
         {"found", "released"},
         {"add WinSparkle", "release WinSparkle"},
         false},
        {"found, then installed",
         {"found", "shutdown"},
         {"add WinSparkle", "release WinSparkle", "close all forced"},
         false},
        {"nothing pending", {"released", "shutdown"}, {}, false},
        {"released twice",
         {"found", "released", "released"},
         {"add WinSparkle", "release WinSparkle"},
         false},
        // The question outlives the window until it is answered.
        {"found, then the last window closed",
         {"found", "windows closed"},
         {"add WinSparkle"},
         true},
        {"found, the last window closed, then cancelled",
         {"found", "windows closed", "released"},
         {"add WinSparkle", "release WinSparkle"},
         false},
        {"found, the last window closed, then installed",
         {"found", "windows closed", "shutdown"},
         {"add WinSparkle", "release WinSparkle", "close all forced"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh hold for each case, so no state carries over between cases; the client has to be
        // set on it again.
        hold = UpdateHold{};
        client->calls.clear();
        hold.setClient(client);
        run(c.steps);
        EXPECT_EQ(client->calls, c.calls);
        EXPECT_EQ(hold.held(), c.heldAtEnd);
        // Ends any hold the case left before the next case replaces the hold. Any release call
        // this records is cleared with the client's record at the next case.
        hold.onUpdateReleased();
    }
}

// Closing the last window cancels the checks only when no found update is
// waiting for its answer; the pending question is kept.
TEST_F(UpdateHoldTest, TheLastWindowCancelsTheChecksUnlessAnUpdateIsPending) {
    hold.setClient(client);
    hold.onUpdateFound();
    // With an update found, closing the last window answers false and keeps the hold. Once the
    // update is released, the same call answers true.
    EXPECT_FALSE(hold.onWindowsClosed());
    EXPECT_TRUE(hold.held());
    hold.onUpdateReleased();
    EXPECT_TRUE(hold.onWindowsClosed());
}

// A check that was under way when the last window closed reports its find
// afterwards: it must not hold a program that has no window.
TEST_F(UpdateHoldTest, NothingIsHeldOnceTheLastWindowClosedWithNothingFound) {
    hold.setClient(client);
    // The last window closed with nothing pending, so a find reported afterwards neither holds the
    // program nor calls the client.
    EXPECT_TRUE(hold.onWindowsClosed());
    hold.onUpdateFound();
    EXPECT_FALSE(hold.held());
    EXPECT_TRUE(client->calls.empty());
}

TEST_F(UpdateHoldTest, AClientThatIsGoneIsNeverHeld) {
    hold.setClient(client);
    // Drops the test's only reference to the client before the find.
    client.reset();
    hold.onUpdateFound();
    EXPECT_FALSE(hold.held());
}

TEST_F(UpdateHoldTest, CallbacksFromTheCheckersThreadRunOnTheUiThread) {
    hold.setClient(client);
    // Raised on the IO thread: nothing reaches the client and nothing is held until the UI thread
    // runs its queued tasks.
    threads.runAndWait(runtime::TID_IO, [this] { hold.onUpdateFound(); });
    EXPECT_TRUE(client->calls.empty());
    EXPECT_FALSE(hold.held());
    // Queued behind whatever the IO-thread call posted, so runUi handles that work before it
    // quits.
    runtime::PostTask(runtime::TID_UI, [this] { threads.quitUi(); });
    threads.runUi();
    EXPECT_EQ(client->calls, std::vector<std::string>{"add WinSparkle"});
    EXPECT_TRUE(hold.held());
}

}  // namespace
}  // namespace quillora
