// Which timeout turns the displays off, and what reaches the server.
#include "desktop/screensaver/display_power.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillora::desktop {
namespace {

using namespace std::chrono_literals;

ScreensaverSettings schemeOf(DisplayTimeouts display, DisplayTimeouts locked) {
    ScreensaverSettings settings;
    settings.displayOff = display;
    settings.lockedDisplayOff = locked;
    return settings;
}

TEST(DisplayPowerTest, ThePowerSourceAndTheLockPickTheTimeout) {
    const ScreensaverSettings scheme = schemeOf({600s, 300s}, {60s, 30s});
    struct Case {
        bool onMains;
        bool locked;
        std::chrono::seconds expected;
    };
    const Case cases[] = {
        {true, false, 600s}, {false, false, 300s}, {true, true, 60s}, {false, true, 30s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mains " << c.onMains << ", locked " << c.locked);
        EXPECT_EQ(displayOffTimeout(scheme, c.onMains, c.locked), c.expected);
    }
}

TEST(DisplayPowerTest, TheServerIsToldOnlyWhatChanges) {
    std::vector<std::chrono::seconds> applied;
    ErrorCode answer = ErrorCode::kSuccess;
    DisplayPower power(
        [&](std::chrono::seconds off) {
            applied.push_back(off);
            return answer;
        },
        "");
    const ScreensaverSettings scheme = schemeOf({600s, 300s}, {60s, 60s});
    power.update(scheme, true, false);
    power.update(scheme, true, false);
    power.update(scheme, false, false);
    power.update(scheme, false, true);
    power.update(schemeOf({0s, 0s}, {60s, 60s}), true, false);
    EXPECT_EQ(applied, (std::vector<std::chrono::seconds>{600s, 300s, 60s, 0s}));

    // A refusal is tried again at the next update.
    answer = ErrorCode::kFailure;
    power.update(scheme, true, false);
    EXPECT_FALSE(power.current());
    answer = ErrorCode::kSuccess;
    power.update(scheme, true, false);
    EXPECT_EQ(power.current(), 600s);
    EXPECT_EQ(applied.size(), 6u);
}

TEST(DisplayPowerTest, WithoutDpmsTheValuesAreFollowedButNotApplied) {
    DisplayPower power({}, "the X server has no DPMS");
    power.update(schemeOf({600s, 300s}, {60s, 60s}), true, false);
    EXPECT_EQ(power.current(), 600s);
    power.update(schemeOf({600s, 300s}, {60s, 60s}), true, true);
    EXPECT_EQ(power.current(), 60s);
}

}  // namespace
}  // namespace quillora::desktop
