// The screensaver as a user meets it: the configurator page stores two
// images and makes them the screensaver playlist; the player then shows
// them, one on each of two monitors, and moves each on to the other image;
// and, registered and timed from the configurator, it starts by itself
// once the user leaves keyboard and mouse alone. What counts is what the
// screen shows, read back from the X server.
#include <filesystem>
#include <thread>

#include "common/registry.h"
#include "tests/e2e/journey_fixture.h"

namespace quillora::testing {
namespace {

const SolidImage kRed{"red.jpg", {200, 40, 40}};
const SolidImage kGreen{"green.jpg", {40, 170, 60}};

// The middle of each 1024 x 768 monitor, away from the pointer's corner.
constexpr int kLeftMiddle = 512;
constexpr int kRightMiddle = 1024 + 512;
constexpr int kMiddleHeight = 384;

class ScreensaverJourneyTest : public JourneyFixture {
  protected:
    ScreensaverJourneyTest() : JourneyFixture(XServer::Layout::TwoMonitors) {}

    // Both monitors show those colours at the same moment.
    bool monitorsShow(const Rgb& left, const Rgb& right) {
        return eventually(
            [&] {
                const auto l = screenColourAround(x_.display(), kLeftMiddle, kMiddleHeight);
                const auto r = screenColourAround(x_.display(), kRightMiddle, kMiddleHeight);
                shown_ = {l.value_or(Rgb{-1, -1, -1}), r.value_or(Rgb{-1, -1, -1})};
                return l && r && closeTo(*l, left) && closeTo(*r, right);
            },
            std::chrono::seconds(60));
    }

    // The installed screensaver, as the install lays it down: a launcher
    // that runs the player with the caller's switch.
    void installLauncher() {
        const std::string launcher = home_ / "install/launcher.scr";
        std::filesystem::create_directories(home_ / "install");
        writeFile(launcher, std::string("#!/bin/sh\n[ $# -gt 0 ] || set -- /s\nexec '") +
                                QUILLORA_PROGRAM + "' \"$@\"\n");
        std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
        ASSERT_EQ(
            writeRegistryString(RegistryHive::LocalMachine, SettingsKey, "ScrLocation", launcher),
            ErrorCode::kSuccess);
    }

    // The players running for this test (the configurator ended).
    std::vector<int> players() const {
        return processesWithRuntimeFolder("Quillora", home_ / "run");
    }

    std::pair<Rgb, Rgb> shown_;
};

TEST_F(ScreensaverJourneyTest, ThePlaylistChosenInTheConfiguratorShowsOnBothMonitors) {
    layDemoPlayer();
    serveArtPage({kRed, kGreen},
                 {{"POST", "http://themes/screensaver/playlist", playlistOf({kRed, kGreen})}});
    ASSERT_EQ(runArtPage(), "[200,200,200]");

    // The playlist is links to the stored images and a script naming them.
    const std::string links = webAppFolder() + "/playlist";
    EXPECT_TRUE(sameFile(links + "/red.jpg", fileStore() + "/art/red.jpg"));
    EXPECT_TRUE(sameFile(links + "/green.jpg", fileStore() + "/art/green.jpg"));
    EXPECT_EQ(readFile(webAppFolder() + "/playlist.js"),
              "PLAYLIST.custom = { assets: [\r\n'playlist/red.jpg',\r\n'playlist/green.jpg',\r\n"
              "]};\r\n");

    // The pointer rests in a corner; it must not move while the player runs.
    ASSERT_EQ(x_.run("xdotool mousemove 2 2"), 0);
    auto player = start({"/s"});
    // The demo player starts each monitor at its own place in the playlist
    // and moves on every few seconds, so each image reaches each monitor.
    EXPECT_TRUE(monitorsShow(kRed.colour, kGreen.colour))
        << "left " << shown_.first << ", right " << shown_.second << "\n"
        << readFile(home_ / "stderr.txt");
    EXPECT_TRUE(monitorsShow(kGreen.colour, kRed.colour))
        << "left " << shown_.first << ", right " << shown_.second;

    ASSERT_EQ(x_.run("xdotool key space"), 0);
    EXPECT_EQ(player->waitForExit(std::chrono::seconds(60)), 0);
}

// Registered and timed from the configurator, the screensaver is started
// by the desktop service after that many seconds without input, on both
// monitors; a key ends it, and it starts again only after a new idle
// period. A longer time set later holds it back.
TEST_F(ScreensaverJourneyTest, ItStartsByItselfAfterTheIdleTimeChosenInTheConfigurator) {
    layDemoPlayer();
    installLauncher();
    const auto idleSettingIs = [&](const std::string& seconds) {
        serveArtPage({kRed, kGreen},
                     {{"POST", "http://themes/screensaver/playlist", playlistOf({kRed, kGreen})},
                      {"PUT", "http://themes/screensaver/activation", ""},
                      {"PUT", "http://themes/screensaver/settings/screensaver-timeout", seconds}});
        // The user works in the configurator meanwhile: no idle period ends.
        BackgroundProcess user("/bin/sh",
                               {"-c",
                                "while :; do xdotool mousemove_relative -- 1 0; sleep 0.3; "
                                "xdotool mousemove 2 2; sleep 0.3; done"},
                               {}, home_ / "user.err");
        return runArtPage();
    };
    ASSERT_EQ(idleSettingIs("600"), "[200,200,200,200,200]");
    ASSERT_TRUE(eventually([&] { return desktopServicesOfThisTest().size() == 1; }))
        << readFile(home_ / "stderr.txt");
    std::this_thread::sleep_for(std::chrono::seconds(8));
    EXPECT_TRUE(players().empty()) << "started long before its time";

    ASSERT_EQ(idleSettingIs("3"), "[200,200,200,200,200]");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "after the configurator" : "after the key");
        EXPECT_TRUE(monitorsShow(kRed.colour, kGreen.colour) ||
                    monitorsShow(kGreen.colour, kRed.colour))
            << "left " << shown_.first << ", right " << shown_.second << "\n"
            << readFile(home_ / "stderr.txt");
        ASSERT_EQ(players().size(), 1u);
        ASSERT_EQ(x_.run("xdotool key space"), 0);
        EXPECT_TRUE(eventually([&] { return players().empty(); }, std::chrono::seconds(30)));
    }
}

}  // namespace
}  // namespace quillora::testing
