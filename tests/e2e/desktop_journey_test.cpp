// The wallpaper where a user looks for it: art chosen in the configurator
// painted on the desktop of both monitors. The programs only write the user
// hive; the desktop service they start (QUILLORA_DESKTOP=x11, the plain X
// desktop) paints the root window from it. What the test reads is the root
// window's pixels in the middle and a corner of each monitor and the pixmap published for
// compositors and terminals, as a user and the other programs of a session
// see them.
#include <algorithm>
#include <filesystem>
#include <set>

#include "common/assistant_command.h"
#include "common/registry.h"
#include "platform/registry_values.h"
#include "tests/e2e/journey_fixture.h"

namespace quillora::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDesktopKey = "Control Panel\\Desktop";

// Colours far apart, so that none passes for another after JPEG.
const std::vector<SolidImage> kArt{
    {"red.jpg", {200, 40, 40}}, {"green.jpg", {40, 170, 60}}, {"blue.jpg", {40, 60, 200}}};

// The middle and an outer corner of each 1024 x 768 monitor of the
// two-monitor layout: a picture that fills the monitor covers both.
constexpr int kMonitorPoints[][2] = {{512, 384}, {40, 40}, {1536, 384}, {2008, 728}};

class DesktopJourneyTest : public JourneyFixture {
  protected:
    DesktopJourneyTest() : JourneyFixture(XServer::Layout::TwoMonitors) {}

    // The image of `kArt` that fills both monitors now, or "" when they show
    // none of them or not the same one everywhere (between two turns).
    std::string artOnBothMonitors() const {
        std::string shown;
        for (const auto& [x, y] : kMonitorPoints) {
            const auto colour = screenColourAround(x_.display(), x, y);
            if (!colour) return "";
            std::string here;
            for (const auto& image : kArt) {
                if (closeTo(*colour, image.colour)) here = image.name;
            }
            if (here.empty() || (!shown.empty() && here != shown)) return "";
            shown = here;
        }
        return shown;
    }

    // The file name of the wallpaper the hive names now.
    static std::string hiveWallpaper() {
        const auto path =
            platform::readStringValue(RegistryHive::CurrentUser, kDesktopKey, "Wallpaper");
        return path ? fs::path(*path).filename().string() : "";
    }

    // Appends `name` unless it is already the last of `names`.
    static void appendChange(std::vector<std::string>& names, const std::string& name) {
        if (!name.empty() && (names.empty() || names.back() != name)) names.push_back(name);
    }
};

// Windows 10: the slideshow library hands the wallpapers folder to the
// desktop slideshow, and the desktop service turns it. The waits of a turn
// are shortened 200 times: the shortest interval, a minute, takes 300 ms.
TEST_F(DesktopJourneyTest, APlaylistFromTheConfiguratorIsTheSlideshowOnBothMonitors) {
    serveArtPage(kArt,
                 {{"POST", "http://themes/wallpaper/playlist", playlistOf(kArt)},
                  {"PUT", "http://themes/wallpaper/settings", R"({"rotate-frequency": 60})"}});
    ASSERT_EQ(runArtPage({{"QUILLORA_TEST_TIME_DIVISOR", "200"}}), "[200,200,200,200,200]");

    // Quillora started the service for this display, and only one.
    ASSERT_TRUE(eventually([&] { return desktopServicesOfThisTest().size() == 1; }))
        << readFile(home_ / "stderr.txt");
    EXPECT_TRUE(assistantsOfThisTest().empty());
    EXPECT_TRUE(eventually([&] { return rootPixmapPublished(x_.display()); }));

    // Every image of the playlist fills both monitors in turn.
    std::set<std::string> seen;
    EXPECT_TRUE(eventually(
        [&] {
            if (const std::string now = artOnBothMonitors(); !now.empty()) seen.insert(now);
            return seen.size() == kArt.size();
        },
        std::chrono::seconds(30)))
        << "seen " << ::testing::PrintToString(seen);
}

// Windows 7: the assistant rotates the wallpaper itself, writing one
// picture after another into the hive, and the desktop shows each of them
// in the order the assistant chose them. Turns of three seconds (the
// minute shortened 20 times) leave the service, which applies a change
// within a second, the time to show each one.
TEST_F(DesktopJourneyTest, OnWindows7TheAssistantsRotationIsWhatTheDesktopShows) {
    const std::string install = home_ / "install";
    fs::create_directories(install + "/assistant");
    fs::create_symlink(QUILLORA_ASSISTANT, install + std::string(kAssistantRelativePath));
    ASSERT_EQ(writeRegistryString(RegistryHive::LocalMachine, SettingsKey, "InstallPath", install),
              ErrorCode::kSuccess);

    serveArtPage(kArt,
                 {{"POST", "http://themes/wallpaper/playlist", playlistOf(kArt)},
                  {"PUT", "http://themes/wallpaper/settings", R"({"rotate-frequency": 60})"}});
    ASSERT_EQ(runArtPage({{"QUILLORA_OS_VERSION", "6.1"},
                          {"QUILLORA_TEST_TIME_DIVISOR", "20"},
                          {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}}),
              "[200,200,200,200,200]");
    ASSERT_EQ(assistantsOfThisTest().size(), 1u) << readFile(home_ / "stderr.txt");
    ASSERT_TRUE(eventually([&] { return desktopServicesOfThisTest().size() == 1; }))
        << readFile(home_ / "stderr.txt");

    // The rotation starts at the default half hour and starts again at the
    // page's minute: from then on the turns are even. The desktop lags the
    // hive by the time it takes to apply a change, so the record starts when
    // both show the same picture.
    ASSERT_TRUE(eventually([&] {
        return readFile(home_ / "stderr.txt").find("Rotate Wallpaper Every:1 Minute") !=
               std::string::npos;
    })) << readFile(home_ / "stderr.txt");
    std::string first;
    ASSERT_TRUE(eventually([&] {
        first = hiveWallpaper();
        return !first.empty() && artOnBothMonitors() == first;
    }));

    // The pictures the hive named and those the desktop showed, each change
    // once, until the desktop has shown five turns.
    std::vector<std::string> written{first};
    std::vector<std::string> shown{first};
    EXPECT_TRUE(eventually(
        [&] {
            appendChange(written, hiveWallpaper());
            appendChange(shown, artOnBothMonitors());
            return shown.size() >= 5;
        },
        std::chrono::seconds(60)))
        << "written " << ::testing::PrintToString(written) << ", shown "
        << ::testing::PrintToString(shown);
    EXPECT_TRUE(rootPixmapPublished(x_.display()));

    // Turn by turn: what the desktop showed is a run of what the assistant
    // wrote, none skipped, none shown out of order or late, and every image
    // of the playlist among them.
    const auto run = std::search(written.begin(), written.end(), shown.begin(), shown.end());
    EXPECT_NE(run, written.end()) << "written " << ::testing::PrintToString(written) << ", shown "
                                  << ::testing::PrintToString(shown);
    EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()).size(), kArt.size())
        << ::testing::PrintToString(shown);
}

}  // namespace
}  // namespace quillora::testing
