// The real quillora-desktop starting on a desktop that another program has
// set, with each desktop's real settings: the X root window of a private
// Xvfb drawn by xwallpaper, GSettings in GLib's keyfile back end
// (gsettings_sandbox.h), the real xfconf daemon on the test's private
// session bus. Each is read back with the desktop's own tools; Plasma's shell
// is a stand-in that records what it is asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/data_folder.h"
#include "platform/registry.h"
#include "platform/wallpaper_parameters.h"
#include "tests/desktop/back_ends/gsettings_sandbox.h"
#include "tests/desktop/back_ends/recording_plasma_shell.h"
#include "tests/desktop/image/test_pictures.h"
#include "tests/desktop/x11/root_window_probe.h"
#include "tests/support/background_process.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

namespace quillora {
namespace {

using testing::BackgroundProcess;
using testing::ScopedEnv;
using testing::TempFolder;

constexpr const char* kBackground = "org.gnome.desktop.background";
constexpr const char* kLeftAlone = "the desktop stays as it is until one is chosen";

// One desktop as the service finds it at a login.
struct Desktop {
    const char* name;  // QUILLORA_DESKTOP, and the back end's name in the log
    // Sets the desktop as another program would; false when it could not.
    std::function<bool()> seed;
    // What the desktop shows, read back with its own tools.
    std::function<std::string()> state;
    // Whether it shows `picture`, a red JPEG.
    std::function<bool(const std::string& picture)> shows;
};

testing::ChildResult xfconf(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-c", "xfce4-desktop"});
    return testing::runChild("/usr/bin/xfconf-query", arguments);
}

bool xfconfSet(const std::string& property, const char* type, const std::string& value) {
    return xfconf({"-p", property, "-n", "-t", type, "-s", value}).exitCode == 0;
}

class DesktopStartProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x_.running());
        ASSERT_TRUE(
            testing::writeJpeg(temp_ / "theirs.jpg", testing::solidPicture(64, 64, kGreen)));
        ASSERT_TRUE(testing::writeJpeg(temp_ / "ours.jpg", testing::solidPicture(64, 64, kRed)));
    }

    std::unique_ptr<BackgroundProcess> start(const char* backEnd, const char* shown = nullptr) {
        auto service = std::make_unique<BackgroundProcess>(
            QUILLORA_DESKTOP_PROGRAM, std::vector<std::string>{"--verbose"},
            std::map<std::string, std::optional<std::string>>{{"QUILLORA_DESKTOP", backEnd}},
            temp_ / "desktop.err");
        EXPECT_TRUE(logHas(std::string("through back end \"") + (shown ? shown : backEnd) + "\""))
            << log();
        return service;
    }
    std::string log() const { return testing::readFile(logPath()); }
    std::string logPath() const {
        return temp_ / "data/" + std::string(kDataFolderName) + "/Logs/quillora-desktop.log";
    }
    bool logHas(const std::string& text) const {
        return testing::eventually([&] { return log().find(text) != std::string::npos; });
    }
    bool chooseOurs() {
        const std::string ours = temp_ / "ours.jpg";
        return platform::setDeskWallpaper(std::u16string(ours.begin(), ours.end()),
                                          platform::kSpifUpdateIniFile) == platform::kErrorSuccess;
    }
    static bool hasScriptNaming(const testing::RecordingPlasmaShell& shell,
                                const std::string& picture) {
        for (const std::string& script : shell.scripts()) {
            if (script.find(picture) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<Desktop> desktops() const {
        return {
            {"x11", [this] { return x_.run("xwallpaper --zoom " + (temp_ / "theirs.jpg")) == 0; },
             [] {
                 const testing::RootWindowProbe probe;
                 std::ostringstream seen;
                 seen << std::hex << "pixel " << probe.pixel(10, 10) << ", _XROOTPMAP_ID "
                      << probe.pixmapProperty("_XROOTPMAP_ID");
                 return seen.str();
             },
             [](const std::string&) {
                 const testing::RootWindowProbe probe;
                 return testing::colourNear(probe.pixel(10, 10), kRed, 12);
             }},
            {"gnome",
             [this] {
                 const std::string uri = "'file://" + (temp_ / "theirs.jpg") + "'";
                 return testing::runChild("/usr/bin/gsettings",
                                          {"set", kBackground, "picture-uri", uri})
                                .exitCode == 0 &&
                        testing::runChild("/usr/bin/gsettings",
                                          {"set", kBackground, "picture-options", "scaled"})
                                .exitCode == 0 &&
                        testing::runChild("/usr/bin/gsettings",
                                          {"set", kBackground, "primary-color", "#123456"})
                                .exitCode == 0;
             },
             [] {
                 std::string seen;
                 for (const char* key : {"picture-uri", "picture-uri-dark", "picture-options",
                                         "primary-color", "color-shading-type"}) {
                     seen += std::string(key) + "=" +
                             testing::gsettingsString(kBackground, key).value_or("?") + " ";
                 }
                 return seen;
             },
             [](const std::string& picture) {
                 return testing::gsettingsString(kBackground, "picture-uri") == "file://" + picture;
             }},
            {"xfce",
             [this] {
                 // An earlier case's backdrops go: the channel is theirs alone.
                 (void)xfconf({"-p", "/backdrop", "-r", "-R"});
                 const std::string backdrop = "/backdrop/screen0/monitorscreen/workspace0/";
                 return xfconfSet(backdrop + "last-image", "string", temp_ / "theirs.jpg") &&
                        xfconfSet(backdrop + "image-style", "int", "4") &&
                        xfconfSet(backdrop + "color-style", "int", "1");
             },
             [] {
                 return xfconf({"-l", "-v"}).out;
             },
             [](const std::string& picture) {
                 return xfconf({"-p", "/backdrop/screen0/monitorscreen/workspace0/last-image"})
                            .out == picture + "\n";
             }},
        };
    }

    testing::XServer x_;
    TempFolder temp_;
    ScopedEnv registry_{"QUILLORA_REGISTRY_DIR", temp_ / "registry"};
    ScopedEnv data_{"XDG_DATA_HOME", temp_ / "data"};
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", temp_.path()};
    static constexpr std::uint32_t kGreen = testing::kGreen;
    static constexpr std::uint32_t kRed = testing::kRed;
};

// Every login starts the service, for users who never chose art too: with
// nothing of theirs in the hive it leaves the desktop as another program
// set it, until a wallpaper is chosen; once the choice is deleted again the
// desktop keeps what it shows.
TEST_F(DesktopStartProcessTest, AnEmptyHiveLeavesTheDesktopAsItIsUntilAWallpaperIsChosen) {
    const std::string ours = temp_ / "ours.jpg";
    for (const Desktop& desktop : desktops()) {
        SCOPED_TRACE(desktop.name);
        std::filesystem::remove_all(temp_ / "registry");
        std::filesystem::remove(logPath());
        ASSERT_TRUE(desktop.seed());
        const std::string theirs = desktop.state();

        auto service = start(desktop.name);
        // Logged once the hive was read and nothing applied; were something
        // applied instead, it shows by the time this gives up.
        EXPECT_TRUE(logHas(kLeftAlone)) << log();
        EXPECT_EQ(desktop.state(), theirs);

        ASSERT_EQ(platform::setDeskWallpaper(std::u16string(ours.begin(), ours.end()),
                                             platform::kSpifUpdateIniFile),
                  platform::kErrorSuccess);
        EXPECT_TRUE(testing::eventually([&] { return desktop.shows(ours); }))
            << desktop.state() << "\n"
            << log();
        const std::string chosen = desktop.state();

        // As `quillora-reg DELETE` would, value by value; without the type
        // first, so that the picture still shows in between.
        for (const auto& [key, name] :
             {std::pair{u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Wallpapers",
                        u"BackgroundType"},
              std::pair{u"Control Panel\\Desktop", u"Wallpaper"}}) {
            platform::RegistryKey opened;
            ASSERT_EQ(platform::regOpenKey(platform::RegistryHive::CurrentUser, key,
                                           platform::kKeySetValue, opened),
                      platform::kErrorSuccess);
            ASSERT_EQ(platform::regDeleteValue(opened, name), platform::kErrorSuccess);
        }
        EXPECT_TRUE(logHas("no longer names a wallpaper")) << log();
        EXPECT_EQ(desktop.state(), chosen);
        EXPECT_FALSE(service->waitForExit(std::chrono::milliseconds(0)));
    }
}

// A session starts its programs in no promised order. A service that came
// up before Plasma's shell shows through the X11 back end; once the shell
// owns its name on the session bus, the chosen wallpaper reaches it. A shell
// that goes and comes back (restarted) is shown it again.
TEST_F(DesktopStartProcessTest, PlasmasBackEndTakesOverWhenItsShellAppearsAfterTheService) {
    const std::string ours = temp_ / "ours.jpg";
    ASSERT_TRUE(chooseOurs());
    auto service = start("kde", "x11");
    EXPECT_TRUE(testing::eventually([] {
        return testing::colourNear(testing::RootWindowProbe().pixel(10, 10), kRed, 12);
    })) << log();

    {
        testing::RecordingPlasmaShell shell;
        ASSERT_TRUE(shell.started());
        EXPECT_TRUE(testing::eventually([&] { return hasScriptNaming(shell, ours); })) << log();
        EXPECT_TRUE(logHas("switching from back end \"x11\" to \"kde\"")) << log();
    }
    EXPECT_TRUE(logHas("left the session bus: keeping its back end \"kde\"")) << log();

    testing::RecordingPlasmaShell restarted;
    ASSERT_TRUE(restarted.started());
    EXPECT_TRUE(testing::eventually([&] { return hasScriptNaming(restarted, ours); })) << log();
    EXPECT_FALSE(service->waitForExit(std::chrono::milliseconds(0)));
}

// The shell that appears later belongs to a user who never chose art: it
// keeps its own wallpaper, until one is chosen.
TEST_F(DesktopStartProcessTest, AShellThatAppearsLaterIsLeftAloneUntilAWallpaperIsChosen) {
    auto service = start("kde", "x11");
    EXPECT_TRUE(logHas(kLeftAlone)) << log();
    testing::RecordingPlasmaShell shell;
    ASSERT_TRUE(shell.started());
    EXPECT_TRUE(logHas("switching from back end \"x11\" to \"kde\"")) << log();
    // The next round of the service's loop after the switch reads the hive;
    // had the switch shown anything, it was asked before this choice.
    ASSERT_TRUE(chooseOurs());
    EXPECT_TRUE(testing::eventually([&] { return !shell.scripts().empty(); })) << log();
    const std::vector<std::string> scripts = shell.scripts();
    ASSERT_EQ(scripts.size(), 1u) << log();
    EXPECT_NE(scripts.front().find(temp_ / "ours.jpg"), std::string::npos) << scripts.front();
}

}  // namespace
}  // namespace quillora
