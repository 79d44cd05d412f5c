#include "desktop/x11/idle_monitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/desktop/x11/event_pump.h"
#include "tests/support/background_process.h"
#include "tests/support/custom_xvfb.h"
#include "tests/support/x_server.h"

namespace quillora::desktop {
namespace {

using namespace std::chrono_literals;
using Report = IdleMonitor::Report;

// A monitor on a fresh Xvfb that records each report with the idle time the
// server had when it came.
class IdleMonitorTest : public ::testing::Test {
  protected:
    struct Received {
        Report report;
        std::chrono::milliseconds idleTime;
    };

    void SetUp() override {
        ASSERT_TRUE(server_.running());
        ASSERT_EQ(XConnection::open(server_.display(), connection_), ErrorCode::kSuccess);
        std::string whyNot;
        monitor_ = IdleMonitor::create(
            *connection_,
            [this](Report report) {
                received_.push_back({report, monitor_->idleTime()});
            },
            whyNot);
        ASSERT_NE(monitor_, nullptr) << whyNot;
    }
    void TearDown() override {
        monitor_.reset();
        connection_.reset();
    }

    bool pumpUntilReports(size_t count) {
        return quillora::testing::pumpUntil(*connection_,
                                            [&] { return received_.size() >= count; });
    }
    // Waits, without a watch, until the user has been idle for `time`.
    void idleFor(std::chrono::milliseconds time) {
        ASSERT_TRUE(quillora::testing::eventually([&] { return monitor_->idleTime() >= time; }));
    }
    void input(const std::string& xdotool) {
        ASSERT_EQ(server_.run("xdotool " + xdotool), 0) << xdotool;
    }

    quillora::testing::XServer server_;
    std::unique_ptr<XConnection> connection_;
    std::unique_ptr<IdleMonitor> monitor_;
    std::vector<Received> received_;
};

TEST_F(IdleMonitorTest, ReportsIdleOnceWhenTheInputFreeTimeReachesTheTimeout) {
    for (const auto timeout : {400ms, 1000ms}) {
        SCOPED_TRACE(timeout.count());
        received_.clear();
        monitor_->simulateActivity();
        monitor_->watchIdle(timeout);
        ASSERT_TRUE(pumpUntilReports(1));
        EXPECT_EQ(received_[0].report, Report::Idle);
        EXPECT_GE(received_[0].idleTime, timeout);
        // Once: the idle time keeps growing past the timeout.
        quillora::testing::pumpFor(*connection_, 500ms);
        EXPECT_EQ(received_.size(), 1u);
    }
}

TEST_F(IdleMonitorTest, CountsFromTheLastInputNotFromTheWatch) {
    // Past the timeout already: reported at the next events, not a full
    // timeout later (which the deadline of the wait would not cover).
    monitor_->simulateActivity();
    idleFor(600ms);
    monitor_->watchIdle(300ms);
    EXPECT_TRUE(received_.empty()) << "reported from within watchIdle";
    ASSERT_TRUE(pumpUntilReports(1));
    EXPECT_EQ(received_[0].report, Report::Idle);

    // Input after the watch moves the time it counts from.
    received_.clear();
    monitor_->watchIdle(1500ms);
    idleFor(800ms);
    input("mousemove 10 10");
    ASSERT_TRUE(pumpUntilReports(1));
    EXPECT_GE(received_[0].idleTime, 1500ms);
}

TEST_F(IdleMonitorTest, AnInputRightBeforeTheWatchStartsTheCountAgain) {
    // Long idle, read, then input: a watch made now must count from that
    // input, not from the long idle time last read.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        received_.clear();
        idleFor(1200ms);
        input("mousemove " + std::to_string(10 + round) + " 10");
        monitor_->watchIdle(800ms);
        ASSERT_TRUE(pumpUntilReports(1));
        EXPECT_EQ(received_[0].report, Report::Idle);
        EXPECT_GE(received_[0].idleTime, 800ms);
    }
}

TEST_F(IdleMonitorTest, ReportsActiveAtTheNextInput) {
    const std::vector<std::string> inputs = {"mousemove 100 200", "key shift", "click 1"};
    for (const auto& what : inputs) {
        SCOPED_TRACE(what);
        received_.clear();
        idleFor(300ms);
        monitor_->watchActivity();
        // No input, no report.
        quillora::testing::pumpFor(*connection_, 300ms);
        EXPECT_TRUE(received_.empty());
        input(what);
        ASSERT_TRUE(pumpUntilReports(1));
        EXPECT_EQ(received_[0].report, Report::Active);
        // Once: later input is not reported without a new watch.
        input("mousemove 5 5");
        quillora::testing::pumpFor(*connection_, 300ms);
        EXPECT_EQ(received_.size(), 1u);
    }
}

TEST_F(IdleMonitorTest, WatchesForActivityRightAfterAnInput) {
    // The idle time is near zero when the watch starts: the next input,
    // not the one just given, is the one reported.
    input("mousemove 20 20");
    monitor_->watchActivity();
    quillora::testing::pumpFor(*connection_, 300ms);
    EXPECT_TRUE(received_.empty());
    input("mousemove 40 40");
    ASSERT_TRUE(pumpUntilReports(1));
    EXPECT_EQ(received_[0].report, Report::Active);
}

TEST_F(IdleMonitorTest, SimulatedActivityCountsAsInput) {
    idleFor(500ms);
    monitor_->watchActivity();
    monitor_->simulateActivity();
    EXPECT_LT(monitor_->idleTime(), 500ms);
    ASSERT_TRUE(pumpUntilReports(1));
    EXPECT_EQ(received_[0].report, Report::Active);
}

TEST_F(IdleMonitorTest, AnIdleAndActiveCycleRepeats) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        received_.clear();
        monitor_->watchIdle(300ms);
        ASSERT_TRUE(pumpUntilReports(1));
        monitor_->watchActivity();
        input("key space");
        ASSERT_TRUE(pumpUntilReports(2));
        EXPECT_EQ(received_[0].report, Report::Idle);
        EXPECT_EQ(received_[1].report, Report::Active);
    }
}

// Each case leaves a watch that must report nothing while the user stays
// idle well past 300 ms and then gives input.
TEST_F(IdleMonitorTest, AReplacedOrRemovedWatchReportsNothing) {
    struct Case {
        const char* name;
        void (*replace)(IdleMonitor&);
    };
    const Case cases[] = {
        {"idle watch removed",
         [](IdleMonitor& m) {
             m.watchIdle(300ms);
             m.watchIdle(std::nullopt);
         }},
        {"activity watch removed",
         [](IdleMonitor& m) {
             m.watchActivity();
             m.watchIdle(std::nullopt);
         }},
        {"idle watch moved later",
         [](IdleMonitor& m) {
             m.watchIdle(300ms);
             m.watchIdle(60s);
         }},
        {"idle watch replaced by activity then removed",
         [](IdleMonitor& m) {
             m.watchIdle(300ms);
             m.watchActivity();
             m.watchIdle(std::nullopt);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        received_.clear();
        monitor_->simulateActivity();
        test.replace(*monitor_);
        idleFor(900ms);
        quillora::testing::pumpFor(*connection_, 200ms);
        input("mousemove 30 30");
        quillora::testing::pumpFor(*connection_, 300ms);
        EXPECT_TRUE(received_.empty());
    }
}

TEST_F(IdleMonitorTest, ANewWatchReplacesTheOtherKind) {
    // Activity replaced by idle: the input is not reported, the idle time is.
    monitor_->watchActivity();
    monitor_->watchIdle(400ms);
    input("mousemove 60 60");
    ASSERT_TRUE(pumpUntilReports(1));
    EXPECT_EQ(received_[0].report, Report::Idle);

    // Idle replaced by activity: only the input is reported.
    received_.clear();
    monitor_->simulateActivity();
    monitor_->watchIdle(300ms);
    monitor_->watchActivity();
    idleFor(600ms);
    quillora::testing::pumpFor(*connection_, 200ms);
    EXPECT_TRUE(received_.empty());
    input("mousemove 70 70");
    ASSERT_TRUE(pumpUntilReports(1));
    EXPECT_EQ(received_[0].report, Report::Active);
}

TEST_F(IdleMonitorTest, ADestroyedMonitorLeavesNothingBehind) {
    monitor_->simulateActivity();
    monitor_->watchIdle(200ms);
    monitor_.reset();
    quillora::testing::pumpFor(*connection_, 600ms);
    EXPECT_TRUE(received_.empty());
    // A new monitor on the same connection gets the alarm events.
    std::string whyNot;
    monitor_ = IdleMonitor::create(
        *connection_,
        [this](Report report) {
            received_.push_back({report, 0ms});
        },
        whyNot);
    ASSERT_NE(monitor_, nullptr) << whyNot;
    monitor_->watchIdle(100ms);
    ASSERT_TRUE(pumpUntilReports(1));
}

TEST(IdleMonitorGoneTest, TheDisplayGoingAwayEndsTheWatchQuietly) {
    quillora::testing::XServer server;
    ASSERT_TRUE(server.running());
    std::unique_ptr<XConnection> connection;
    ASSERT_EQ(XConnection::open(server.display(), connection), ErrorCode::kSuccess);
    std::string whyNot;
    int reports = 0;
    auto monitor = IdleMonitor::create(
        *connection, [&](Report) { ++reports; }, whyNot);
    ASSERT_NE(monitor, nullptr) << whyNot;
    monitor->watchIdle(60s);
    server.stop();
    EXPECT_FALSE(quillora::testing::pumpUntil(*connection, [] { return false; }));
    EXPECT_TRUE(connection->gone());
    EXPECT_EQ(monitor->idleTime(), 0ms);
    monitor->watchActivity();
    monitor->simulateActivity();
    monitor.reset();
    EXPECT_EQ(reports, 0);
}

}  // namespace
}  // namespace quillora::desktop
