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

// A film keeps the displays on, but not those of a locked session.
TEST(DisplayPowerTest, ThePowerSourceTheLockAndInhibitionsPickTheTimeout) {
    const ScreensaverSettings scheme = schemeOf({600s, 300s}, {60s, 30s});
    struct Case {
        SessionState state;
        std::chrono::seconds expected;
    };
    const Case cases[] = {
        {{true, false, false}, 600s}, {{false, false, false}, 300s}, {{true, true, false}, 60s},
        {{false, true, false}, 30s},  {{true, false, true}, 0s},     {{false, true, true}, 30s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mains " << c.state.onMains << ", locked "
                                          << c.state.locked << ", inhibited " << c.state.inhibited);
        EXPECT_EQ(displayOffTimeout(scheme, c.state), c.expected);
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
    power.update(scheme, {true, false, false});
    power.update(scheme, {true, false, false});
    power.update(scheme, {false, false, false});
    power.update(scheme, {false, true, false});
    power.update(schemeOf({0s, 0s}, {60s, 60s}), {true, false, false});
    EXPECT_EQ(applied, (std::vector<std::chrono::seconds>{600s, 300s, 60s, 0s}));

    // A refusal is tried again at the next update.
    answer = ErrorCode::kFailure;
    power.update(scheme, {true, false, false});
    EXPECT_FALSE(power.current());
    answer = ErrorCode::kSuccess;
    power.update(scheme, {true, false, false});
    EXPECT_EQ(power.current(), 600s);
    EXPECT_EQ(applied.size(), 6u);
}

TEST(DisplayPowerTest, WithoutDpmsTheValuesAreFollowedButNotApplied) {
    DisplayPower power({}, "the X server has no DPMS");
    power.update(schemeOf({600s, 300s}, {60s, 60s}), {true, false, false});
    EXPECT_EQ(power.current(), 600s);
    power.update(schemeOf({600s, 300s}, {60s, 60s}), {true, true, false});
    EXPECT_EQ(power.current(), 60s);
}

}  // namespace
}  // namespace quillora::desktop
