/*
 * Tests the player's windows against a screen whose monitors and cursor the fixture controls, and
 * whose created windows and addresses are only recorded. It checks one fullscreen borderless
 * window per monitor, a single hiding of the cursor, and a reference point taken after the last
 * window. It checks which mouse and key events close every player window, and where the
 * configurator window is placed for a given screen and primary monitor.
 */
#include "browser/hosting/player_windows.h"

#include <gtest/gtest.h>

#include "browser/hosting/configurator_window.h"
#include "browser/hosting/url_builder.h"
#include "tests/browser/hosting/browser_client_fixture.h"

namespace quillora {
namespace {

using runtime::MouseEvent;

// A display of its own: monitors, a cursor the test moves, and windows that
// are only recorded.
class PlayerWindowsTest : public testing::BrowserClientFixture {
  protected:
    // The /s run mode is set before resetClient, so the new client is built with these options.
    PlayerWindowsTest() {
        options = LaunchOptions::fromArguments({"Quillora", "/s"});
        resetClient();
    }

    PlayerWindows::Screen screen() {
        // The callbacks give the monitors, give the cursor, hide the cursor and create a window.
        // Each creation moves the cursor one pixel right, so after two windows it is at (502,
        // 400).
        return {[this] { return monitors; }, [this] { return cursor; }, [this] { ++hidden; },
                [this](const runtime::WindowInfo& info, std::shared_ptr<BrowserClient>,
                       const std::string& url) {
                    windows.push_back(info);
                    urls.push_back(url);
                    // The cursor moves a little while the windows come up.
                    cursor = runtime::ScreenPoint{cursor->x + 1, cursor->y};
                    return true;
                }};
    }
    // The player opened on two monitors with both windows created.
    void openPlayer() {
        // After open, the client is told both windows exist, so closing the player shows up as
        // forced closes of browsers 1 and 2.
        player.open(client);
        openBrowser(1);
        openBrowser(2);
        effects.clear();
    }
    bool closed() const { return count("close 1 forced") == 1 && count("close 2 forced") == 1; }

    std::vector<runtime::MonitorInfo> monitors{{{0, 0, 1024, 768}, true, "DUMMY0"},
                                               {{1024, 0, 2048, 768}, false, "DUMMY1"}};
    std::optional<runtime::ScreenPoint> cursor = runtime::ScreenPoint{500, 400};
    int hidden = 0;
    std::vector<runtime::WindowInfo> windows;
    std::vector<std::string> urls;
    PlayerWindows player{screen()};
};

TEST_F(PlayerWindowsTest, OneBorderlessWindowPerMonitorWithIncreasingIndexes) {
    player.open(client);
    ASSERT_EQ(windows.size(), 2u);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& rect = monitors[i].rect;
        EXPECT_EQ(std::make_tuple(windows[i].x, windows[i].y, windows[i].width, windows[i].height),
                  std::make_tuple(rect.left, rect.top, rect.width(), rect.height()));
        EXPECT_TRUE(windows[i].fullscreen);
        EXPECT_TRUE(windows[i].borderless);
        EXPECT_EQ(urls[i], buildStartUrl(static_cast<int>(i), options));
        EXPECT_NE(urls[i].find("?browserId=" + std::to_string(i)), std::string::npos);
    }
    EXPECT_EQ(hidden, 1);
    // Taken after the last window was asked for.
    EXPECT_EQ(player.referencePoint().x, 502);
    EXPECT_EQ(player.referencePoint().y, 400);
}

// Drift is measured from the reference point (502, 400) with the cursor's
// position at the time of the event, whatever the event itself says.
TEST_F(PlayerWindowsTest, TheCursorEndsThePlayerOnceItDriftedFivePixelsAlongAnAxis) {
    struct Case {
        const char* name;
        std::vector<runtime::ScreenPoint> path;
        bool ends;
    };
    // From (502, 400), 4 pixels either way stays inside and 5 along either axis ends the player.
    // The small steps reach 507, so they end it. Back and forth peaks at 4 (506 and 498), so it
    // does not. The last case ends at 497, 5 left.
    const Case cases[] = {
        {"4 right and 4 down", {{506, 404}}, false},
        {"4 left and 4 up", {{498, 396}}, false},
        {"5 right", {{507, 400}}, true},
        {"5 up", {{502, 395}}, true},
        {"small steps adding up", {{503, 400}, {505, 400}, {506, 400}, {507, 400}}, true},
        {"back and forth", {{506, 400}, {502, 400}, {498, 400}}, false},
        {"4 then 5 left of the start", {{498, 400}, {497, 400}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetClient();
        // The cursor is put back for each case because creating the windows moved it.
        cursor = runtime::ScreenPoint{500, 400};
        openPlayer();
        bool handled = false;
        for (const auto& point : c.path) {
            cursor = point;
            handled = player.mouseHook({MouseEvent::Move, 0, 0, 0});
        }
        EXPECT_EQ(handled, c.ends);
        EXPECT_EQ(closed(), c.ends);
    }
}

TEST_F(PlayerWindowsTest, KeysAndMainButtonsEndThePlayerOtherMouseInputPasses) {
    struct Case {
        const char* name;
        MouseEvent event;
        bool ends;
    };
    // Pressing buttons 1 to 3 ends the player. Buttons 8 and 9, releases, double clicks and the
    // wheel pass and return false.
    const Case cases[] = {
        {"left down", {MouseEvent::ButtonDown, 1}, true},
        {"middle down", {MouseEvent::ButtonDown, 2}, true},
        {"right down", {MouseEvent::ButtonDown, 3}, true},
        {"back button", {MouseEvent::ButtonDown, 8}, false},
        {"forward button", {MouseEvent::ButtonDown, 9}, false},
        {"left up", {MouseEvent::ButtonUp, 1}, false},
        {"double click", {MouseEvent::DoubleClick, 1}, false},
        {"wheel", {MouseEvent::Wheel, 0, 0, 0, 0, -120}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetClient();
        openPlayer();
        EXPECT_EQ(player.mouseHook(c.event), c.ends);
        EXPECT_EQ(closed(), c.ends);
    }
    for (const bool down : {true, false}) {
        SCOPED_TRACE(down ? "key down" : "key up");
        resetClient();
        openPlayer();
        // Any key, pressed or released, even a lone modifier, is handled and closes the windows.
        EXPECT_TRUE(player.keyboardHook({down, 0xffe1 /* Shift_L alone */}));
        EXPECT_TRUE(closed());
    }
}

TEST_F(PlayerWindowsTest, WithoutACursorPositionMovementsPass) {
    openPlayer();
    cursor.reset();
    // With no cursor position there is no drift to measure, so even a move that reports (900, 900)
    // passes.
    EXPECT_FALSE(player.mouseHook({MouseEvent::Move, 0, 900, 900}));
    EXPECT_FALSE(closed());
}

TEST(ConfiguratorPlacementTest, LargeScreensGetTheLargeWindowCentredOnThePrimaryMonitor) {
    struct Case {
        runtime::ScreenPoint screen;
        runtime::ScreenRect monitor;
        WindowPlacement expected;
    };
    // A screen wider than 1280 and taller than 800 gets 1280x800 centred, e.g. (1920-1280)/2 =
    // 320, (1080-800)/2 = 140; any other gets 990x620 centred, e.g. (1024-990)/2 = 17, (768-620)/2
    // = 74. At 1281x801 halving rounds down to 0. Offsets are added to the monitor's corner, as in
    // 1024+17 = 1041.
    const Case cases[] = {
        {{1920, 1080}, {0, 0, 1920, 1080}, {320, 140, 1280, 800}},
        {{1280, 800}, {0, 0, 1280, 800}, {145, 90, 990, 620}},
        {{1281, 800}, {0, 0, 1281, 800}, {145, 90, 990, 620}},
        {{1281, 801}, {0, 0, 1281, 801}, {0, 0, 1280, 800}},
        {{1024, 768}, {0, 0, 1024, 768}, {17, 74, 990, 620}},
        {{0, 0}, {0, 0, 0, 0}, {-495, -310, 990, 620}},  // no display
        // A primary monitor elsewhere than at (0, 0): centred on it all the same.
        {{1024, 768}, {1024, 0, 2048, 768}, {1041, 74, 990, 620}},
        {{1920, 1080}, {-1920, 0, 0, 1080}, {-1600, 140, 1280, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y));
        EXPECT_EQ(configuratorPlacement(c.screen, c.monitor), c.expected);
    }
}

}  // namespace
}  // namespace quillora
