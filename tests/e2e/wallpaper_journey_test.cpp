// The wallpaper as a user meets it: art chosen in the configurator becomes
// the desktop wallpaper. Before Windows 8 Quillora starts the assistant,
// which rotates the images itself; later the slideshow library hands the
// folder to the desktop slideshow. What the user's desktop reads is in the
// user hive, where Windows keeps it.
#include <filesystem>
#include <set>

#include "assistant/assistant_settings.h"
#include "common/assistant_command.h"
#include "common/registry.h"
#include "platform/registry_values.h"
#include "tests/e2e/journey_fixture.h"

namespace quillora::testing {
namespace {

namespace fs = std::filesystem;
using platform::readDwordValue;
using platform::readStringValue;

constexpr const char* kDesktopKey = "Control Panel\\Desktop";
constexpr const char* kSlideshowKey = "Control Panel\\Personalization\\Desktop Slideshow";
using assistant::AssistantKey;

class WallpaperJourneyTest : public JourneyFixture {
  protected:
    WallpaperJourneyTest() : JourneyFixture(XServer::Layout::OneMonitor) {}

    // Every name in `names` is in the wallpapers folder as a link to the
    // stored art.
    void expectLinkedWallpapers(const std::vector<std::string>& names) {
        for (const auto& name : names) {
            EXPECT_TRUE(sameFile(wallpapersFolder() + "/" + name, fileStore() + "/art/" + name))
                << name;
        }
    }
};

// Windows 7: the playlist starts the assistant, which rotates through every
// image at the interval the page set. The waits of a turn are shortened
// 200 times: the shortest interval the page may set, a minute, then takes
// 300 ms.
TEST_F(WallpaperJourneyTest, OnWindows7TheAssistantRotatesThePlaylistAsTheWallpaper) {
    const std::string install = home_ / "install";
    fs::create_directories(install + "/assistant");
    fs::create_symlink(QUILLORA_ASSISTANT, install + std::string(kAssistantRelativePath));
    ASSERT_EQ(writeRegistryString(RegistryHive::LocalMachine, SettingsKey, "InstallPath", install),
              ErrorCode::kSuccess);
    // The user had switched the assistant's start with the session off.
    ASSERT_EQ(writeRegistryDword(RegistryHive::CurrentUser, SettingsKey,
                                 "RunAssistantWhenWindowsStart", 0),
              ErrorCode::kSuccess);

    const std::vector<SolidImage> art{
        {"red.jpg", {200, 40, 40}}, {"green.jpg", {40, 170, 60}}, {"blue.jpg", {40, 60, 200}}};
    serveArtPage(art, {{"POST", "http://themes/wallpaper/playlist", playlistOf(art)},
                       {"PUT", "http://themes/wallpaper/settings", R"({"rotate-frequency": 60})"}});
    ASSERT_EQ(runArtPage({{"QUILLORA_OS_VERSION", "6.1"},
                          {"QUILLORA_TEST_TIME_DIVISOR", "200"},
                          {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}}),
              "[200,200,200,200,200]");

    ASSERT_EQ(assistantsOfThisTest().size(), 1u) << readFile(home_ / "stderr.txt");
    expectLinkedWallpapers({"red.jpg", "green.jpg", "blue.jpg"});
    EXPECT_EQ(readDwordValue(RegistryHive::CurrentUser, AssistantKey, "Activation"), 1u);
    EXPECT_EQ(readDwordValue(RegistryHive::CurrentUser, AssistantKey, "IntervalSeconds"), 60u);
    // The first wallpapers fill the screen.
    EXPECT_EQ(readStringValue(RegistryHive::CurrentUser, kDesktopKey, "WallpaperStyle"), "10");
    // A playlist of several images turns the start with the session back on.
    EXPECT_EQ(
        readDwordValue(RegistryHive::CurrentUser, SettingsKey, "RunAssistantWhenWindowsStart"), 1u);

    // Every image of the playlist becomes the wallpaper, and nothing else.
    const std::set<std::string> expected{wallpapersFolder() + "/red.jpg",
                                         wallpapersFolder() + "/green.jpg",
                                         wallpapersFolder() + "/blue.jpg"};
    std::set<std::string> seen;
    EXPECT_TRUE(eventually(
        [&] {
            const auto now = readStringValue(RegistryHive::CurrentUser, kDesktopKey, "Wallpaper");
            if (now && !now->empty()) seen.insert(*now);
            return seen == expected;
        },
        std::chrono::seconds(30)))
        << "seen " << ::testing::PrintToString(seen);
    // Without a session bus the assistant's balloons go to standard error,
    // which it shares with Quillora.
    EXPECT_TRUE(eventually([&] {
        return readFile(home_ / "stderr.txt").find("Rotate Wallpaper Every:1 Minute") !=
               std::string::npos;
    })) << readFile(home_ / "stderr.txt");
}

// Windows 10: the demo configurator's own tour, against the demo content
// server, chooses all its art as screensaver and wallpaper and sets the
// interval to half an hour, as `make run` shows it.
TEST_F(WallpaperJourneyTest, TheDemoTourMakesItsArtTheDesktopSlideshow) {
    // What the user had before: a ten-minute slideshow in order, art fitted.
    ASSERT_EQ(
        platform::writeDwordValue(RegistryHive::CurrentUser, kSlideshowKey, "Interval", 600000),
        platform::kErrorSuccess);
    ASSERT_EQ(platform::writeDwordValue(RegistryHive::CurrentUser, kSlideshowKey, "Shuffle", 0),
              platform::kErrorSuccess);
    ASSERT_EQ(
        platform::writeStringValue(RegistryHive::CurrentUser, kDesktopKey, "WallpaperStyle", "6"),
        platform::kErrorSuccess);

    const std::string demo = QUILLORA_SOURCE_DIR "/demo";
    BackgroundProcess server("/usr/bin/python3", {demo + "/content_server.py", "--port", "0"}, {},
                             home_ / "content-server.err");
    const auto listening = server.readLine();
    ASSERT_TRUE(listening && listening->starts_with("content server: "))
        << readFile(home_ / "content-server.err");
    const std::string origin = listening->substr(std::string("content server: ").size());

    auto configurator = start(
        {"--src=tour"}, {{"QUILLORA_CONTENT_SERVER", origin}, {"QUILLORA_UPDATE_ANSWER", "later"}});
    ASSERT_EQ(configurator->waitForExit(std::chrono::seconds(90)), 0)
        << readFile(home_ / "stderr.txt");
    ASSERT_TRUE(fs::exists(fileStore() + "/art")) << "the tour stored nothing\n"
                                                  << readFile(home_ / "stderr.txt");

    // The page stored the art it showed, byte for byte, and linked it.
    const std::vector<std::string> art{"dawn.jpg", "meadow.jpg", "tide.jpg", "dusk.jpg"};
    for (const auto& name : art) {
        const std::string shown = readFile(demo + "/site/v2/latest/art/" + name);
        EXPECT_FALSE(shown.empty()) << name;
        EXPECT_EQ(readFile(fileStore() + "/art/" + name), shown) << name;
    }
    expectLinkedWallpapers(art);
    EXPECT_EQ(readFile(webAppFolder() + "/playlist.js"),
              "PLAYLIST.custom = { assets: [\r\n'playlist/dawn.jpg',\r\n'playlist/meadow.jpg',\r\n"
              "'playlist/tide.jpg',\r\n'playlist/dusk.jpg',\r\n]};\r\n");

    // The desktop slideshow shows the wallpapers folder, shuffled, every
    // half hour, filling the screen.
    EXPECT_EQ(readStringValue(RegistryHive::CurrentUser, kSlideshowKey, "ImagesRootPath"),
              wallpapersFolder());
    EXPECT_EQ(readDwordValue(RegistryHive::CurrentUser, kSlideshowKey, "Shuffle"), 1u);
    EXPECT_EQ(readDwordValue(RegistryHive::CurrentUser, kSlideshowKey, "Interval"), 1800000u);
    EXPECT_EQ(readStringValue(RegistryHive::CurrentUser, kDesktopKey, "WallpaperStyle"), "10");
    EXPECT_EQ(readDwordValue(RegistryHive::CurrentUser, kDesktopKey, "WallpaperEnabled"), 1u);
    // No assistant rotates on Windows 10.
    EXPECT_TRUE(assistantsOfThisTest().empty());
    // The tour's update check read the demo's feed: nothing newer there.
    EXPECT_NE(appLog().find("1.0.1028-beta is the newest version"), std::string::npos);
}

}  // namespace
}  // namespace quillora::testing
