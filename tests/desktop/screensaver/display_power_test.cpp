// Which timeout turns the displays off, and what reaches the server.
#include "desktop/screensaver/display_power.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quillora::desktop {
namespace {

using namespace std::chrono_literals;

ScreensaverSettings schemeOf(DisplayTimeouts display, DisplayTimeouts locked) {
    ScreensaverSettings settings;
    settings.displayOff = display;
    settings.lockedDisplayOff = locked;
    settings.powerSchemeChosen = true;
    return settings;
}

// What a hive without ActivePowerScheme reads as: the Balanced scheme's
// defaults, which nobody chose.
ScreensaverSettings unchosen() {
    ScreensaverSettings settings = schemeOf({600s, 300s}, {60s, 60s});
    settings.powerSchemeChosen = false;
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
        // Without a chosen scheme only a film in an unlocked session counts.
        const std::optional<std::chrono::seconds> own =
            c.state.inhibited && !c.state.locked ? std::optional(0s) : std::nullopt;
        EXPECT_EQ(displayOffTimeout(unchosen(), c.state), own);
    }
}

// The service starts at every login: the server keeps the values the
// desktop or the user gave it until a display-off time is chosen, except
// while a film plays; they come back after it, and after a scheme that is
// no longer chosen.
TEST(DisplayPowerTest, UntilASchemeIsChosenTheServerKeepsItsOwnValues) {
    std::vector<std::chrono::seconds> applied;
    int givenBack = 0;
    DisplayPower power(
        [&](std::chrono::seconds off) {
            applied.push_back(off);
            return ErrorCode::kSuccess;
        },
        [&] { ++givenBack; }, "");
    const struct {
        const char* step;
        ScreensaverSettings settings;
        SessionState state;
        std::vector<std::chrono::seconds> applied;
        int givenBack;
    } steps[] = {
        {"at start", unchosen(), {true, false, false}, {}, 0},
        {"on battery", unchosen(), {false, false, false}, {}, 0},
        {"locked", unchosen(), {true, true, false}, {}, 0},
        {"a film", unchosen(), {true, false, true}, {0s}, 0},
        {"the film ended", unchosen(), {true, false, false}, {0s}, 1},
        {"a film while locked", unchosen(), {true, true, true}, {0s}, 1},
        {"a scheme chosen",
         schemeOf({900s, 300s}, {60s, 60s}),
         {true, false, false},
         {0s, 900s},
         1},
        {"the scheme deleted", unchosen(), {true, false, false}, {0s, 900s}, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        power.update(s.settings, s.state);
        EXPECT_EQ(applied, s.applied);
        EXPECT_EQ(givenBack, s.givenBack);
    }
    EXPECT_FALSE(power.current());
}

TEST(DisplayPowerTest, TheServerIsToldOnlyWhatChanges) {
    std::vector<std::chrono::seconds> applied;
    ErrorCode answer = ErrorCode::kSuccess;
    DisplayPower power(
        [&](std::chrono::seconds off) {
            applied.push_back(off);
            return answer;
        },
        {}, "");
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
    DisplayPower power({}, {}, "the X server has no DPMS");
    power.update(schemeOf({600s, 300s}, {60s, 60s}), {true, false, false});
    EXPECT_EQ(power.current(), 600s);
    power.update(schemeOf({600s, 300s}, {60s, 60s}), {true, true, false});
    EXPECT_EQ(power.current(), 60s);
}

}  // namespace
}  // namespace quillora::desktop
