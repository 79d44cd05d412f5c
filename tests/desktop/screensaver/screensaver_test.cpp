// The screensaver's rules over a recording host: what starts, when it
// starts again, what locks.
#include "desktop/screensaver/screensaver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillora::desktop {
namespace {

using namespace std::chrono_literals;

class RecordingHost : public Screensaver::Host {
  public:
    void watchIdle(std::chrono::milliseconds timeout) override {
        watch = "idle " + std::to_string(timeout.count());
    }
    void watchActivity() override { watch = "activity"; }
    void watchNothing() override { watch = "nothing"; }
    bool startPlayer(const std::string& program) override {
        starts.push_back(program);
        return playerStarts;
    }
    void stopPlayer() override { ++stops; }
    void lockSession() override { ++locks; }
    void activeChanged(bool isActive) override { active = isActive; }
    void serverBlanks(bool blanks) override { serverBlanking = blanks; }
    Screensaver::Clock::time_point now() const override { return clock; }

    std::string watch;
    std::vector<std::string> starts;
    bool playerStarts = true;
    int stops = 0;
    int locks = 0;
    bool active = false;
    bool serverBlanking = false;
    Screensaver::Clock::time_point clock{};
};

ScreensaverSettings enabled(bool secure = false) {
    ScreensaverSettings settings;
    settings.enabled = true;
    settings.program = "/opt/launcher.scr";
    settings.timeout = 10s;
    settings.secure = secure;
    return settings;
}

class ScreensaverTest : public ::testing::Test {
  protected:
    // The idle period ends: the player starts.
    void idle() { saver_.idleReached(); }
    void input(std::chrono::milliseconds after) {
        host_.clock += after;
        saver_.activity();
    }

    RecordingHost host_;
    Screensaver saver_{host_};
};

TEST_F(ScreensaverTest, StartsOnceAnIdlePeriodAndAgainOnlyAfterInput) {
    saver_.configure(enabled());
    EXPECT_EQ(host_.watch, "idle 10000");
    idle();
    ASSERT_EQ(host_.starts, std::vector<std::string>{"/opt/launcher.scr"});
    EXPECT_TRUE(host_.active);
    EXPECT_EQ(host_.watch, "activity");
    idle();  // a late report of the same period
    EXPECT_EQ(host_.starts.size(), 1u);

    input(20s);
    saver_.playerEnded();
    EXPECT_FALSE(host_.active);
    EXPECT_EQ(host_.watch, "idle 10000");
    idle();
    EXPECT_EQ(host_.starts.size(), 2u);
}

// A player that could not start, or ended at once without input, waits for
// the user's next input: no start loop while the idle time stays past the
// timeout.
TEST_F(ScreensaverTest, APlayerThatFailsIsNotStartedAgainUntilInput) {
    saver_.configure(enabled());
    host_.playerStarts = false;
    idle();
    EXPECT_EQ(host_.watch, "activity");
    EXPECT_FALSE(saver_.playerRunning());

    host_.playerStarts = true;
    idle();
    EXPECT_EQ(host_.starts.size(), 1u);
    input(1s);
    idle();
    EXPECT_EQ(host_.starts.size(), 2u);
    saver_.playerEnded();  // crashed, no input
    EXPECT_EQ(host_.watch, "activity");
}

TEST_F(ScreensaverTest, NothingStartsWhileOffInhibitedOrLocked) {
    struct Case {
        const char* name;
        void (*block)(Screensaver&);
    };
    const Case cases[] = {
        {"off",
         [](Screensaver& s) {
             ScreensaverSettings off = enabled();
             off.enabled = false;
             s.configure(off);
         }},
        {"zero timeout",
         [](Screensaver& s) {
             ScreensaverSettings never = enabled();
             never.timeout = 0s;
             s.configure(never);
         }},
        {"inhibited", [](Screensaver& s) { s.setInhibited(true); }},
        {"locked", [](Screensaver& s) { s.setLocked(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        Screensaver saver(host);
        saver.configure(enabled());
        c.block(saver);
        EXPECT_EQ(host.watch, "nothing");
        saver.idleReached();
        EXPECT_TRUE(host.starts.empty());
    }
}

// The film ends: the idle time is watched again, and one that is already
// past the timeout starts the player at once (the monitor reports it).
TEST_F(ScreensaverTest, ReleasingTheLastInhibitionWatchesTheIdleTimeAgain) {
    saver_.configure(enabled());
    saver_.setInhibited(true);
    saver_.setInhibited(false);
    EXPECT_EQ(host_.watch, "idle 10000");
    idle();
    EXPECT_EQ(host_.starts.size(), 1u);
}

TEST_F(ScreensaverTest, AnInhibitionOrSomeoneElsesLockEndsTheRunningPlayer) {
    struct Case {
        const char* name;
        bool inhibit;
        int locks;  // requested when it ends (secure, past the grace period)
    };
    const Case cases[] = {{"inhibited", true, 1}, {"locked elsewhere", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        Screensaver saver(host);
        saver.configure(enabled(true));
        saver.idleReached();
        host.clock += 60s;
        if (c.inhibit) {
            saver.setInhibited(true);
        } else {
            saver.setLocked(true);
        }
        EXPECT_EQ(host.stops, 1);
        saver.playerEnded();
        EXPECT_EQ(host.locks, c.locks);
        EXPECT_FALSE(host.active);
    }
}

TEST_F(ScreensaverTest, ASecureScreensaverLocksAfterTheGracePeriodOnly) {
    struct Case {
        const char* name;
        bool secure;
        std::chrono::milliseconds inputAfter;  // 0: the player ends without input
        std::chrono::milliseconds endAfter;
        int locks;
    };
    const Case cases[] = {
        {"input in the grace period", true, 4900ms, 100ms, 0},
        {"input after it", true, 5s, 100ms, 1},
        {"ends slowly after early input", true, 3s, 4s, 0},
        {"ends past it without input", true, 0ms, 30s, 1},
        {"not secure", false, 60s, 100ms, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        Screensaver saver(host);
        saver.configure(enabled(c.secure));
        saver.idleReached();
        if (c.inputAfter > 0ms) {
            host.clock += c.inputAfter;
            saver.activity();
        }
        host.clock += c.endAfter;
        saver.playerEnded();
        EXPECT_EQ(host.locks, c.locks);
    }
}

// A player that cannot run leaves no session open and lit: it locks when
// secure and the server blanks until input. One that ran, or was asked to
// end, or saw input, is no failure.
TEST_F(ScreensaverTest, APlayerThatCannotRunStillLocksAndTheServerBlanks) {
    enum class End { CannotStart, ByItself, AskedToEnd };
    struct Case {
        const char* name;
        bool secure;
        End end;
        std::chrono::milliseconds inputAfter;  // 0: none before the end
        std::chrono::milliseconds endAfter;
        int locks;
        bool blanks;
    };
    const Case cases[] = {
        {"cannot start, secure", true, End::CannotStart, 0ms, 0ms, 1, true},
        {"cannot start, not secure", false, End::CannotStart, 0ms, 0ms, 0, true},
        {"crashes at once, secure", true, End::ByItself, 0ms, 100ms, 1, true},
        {"crashes at once, not secure", false, End::ByItself, 0ms, 100ms, 0, true},
        {"crashes just inside the period", true, End::ByItself, 0ms, 4900ms, 1, true},
        {"ran its time, then ended", true, End::ByItself, 0ms, 30s, 1, false},
        {"ended by the user's key", true, End::ByItself, 100ms, 100ms, 0, false},
        {"asked to end for a film", true, End::AskedToEnd, 0ms, 100ms, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        Screensaver saver(host);
        saver.configure(enabled(c.secure));
        host.playerStarts = c.end != End::CannotStart;
        saver.idleReached();
        if (c.end != End::CannotStart) {
            if (c.inputAfter > 0ms) {
                host.clock += c.inputAfter;
                saver.activity();
            }
            if (c.end == End::AskedToEnd) saver.setInhibited(true);
            host.clock += c.endAfter;
            saver.playerEnded();
        }
        EXPECT_EQ(host.locks, c.locks);
        EXPECT_EQ(host.serverBlanking, c.blanks);
        EXPECT_FALSE(host.active);
        if (c.end != End::AskedToEnd) {
            EXPECT_EQ(host.watch, c.inputAfter > 0ms ? "idle 10000" : "activity");
        }

        // The user is back: the blanking is ours again, and the next idle
        // period tries the player again.
        host.clock += 1s;
        saver.setInhibited(false);
        saver.activity();
        EXPECT_FALSE(host.serverBlanking);
        EXPECT_EQ(host.watch, "idle 10000");
    }
}

TEST_F(ScreensaverTest, ANewTimeoutAppliesToTheIdlePeriodUnderWay) {
    saver_.configure(enabled());
    ScreensaverSettings sooner = enabled();
    sooner.timeout = 3s;
    saver_.configure(sooner);
    EXPECT_EQ(host_.watch, "idle 3000");
    idle();
    saver_.configure(enabled());  // while it runs: still waiting for input
    EXPECT_EQ(host_.watch, "activity");
}

}  // namespace
}  // namespace quillora::desktop
