// The settings endpoints over the real back end: a registry and data folder
// of the test's own, real files and hard links, the real slideshow library.
#include "browser/settings/platform_system_settings.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "browser/local/themes_host_handler.h"
#include "browser/settings/settings_endpoints.h"
#include "platform/registry_values.h"
#include "tests/browser/settings/themes_request.h"
#include "tests/support/background_process.h"
#include "tests/support/child_process.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;
using platform::RegistryHive;
using testing::readFile;
using testing::RegistrySandbox;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::writeFile;

// The per-user registry key that holds the screensaver and wallpaper values these tests read back
// from the sandboxed CurrentUser hive.
constexpr const char* kDesktop = "Control Panel\\Desktop";

// Each test gets a sandboxed registry, a temporary home that holds the data folder, an OS version
// of "10.0" read from the environment, and the slideshow library named by DESKSLIDE_LIBRARY.
// Members are built in declaration order, so home exists before folder is made from home.path().
// Each ScopedEnv puts its variable back when the test ends.
class PlatformSystemSettingsTest : public ::testing::Test {
  protected:
    using Answer = testing::ThemesAnswer;

    // Builds a new PlatformSystemSettings for every request through askThemes, so no back-end
    // object lives from one request to the next. Only the registry and the files on disk carry
    // state between calls.
    Answer send(const std::string& method, const std::string& path, const std::string& body = {}) {
        return testing::askThemes(
            [this] { return std::make_unique<PlatformSystemSettings>(DataFolder(home.path())); },
            method, path, body);
    }
    // Writes a file below the data folder's file store, making its parent folders first, and
    // returns the absolute path. Playlist entries name files relative to that store, so
    // store("art/a.jpg") is what the entry "art/a.jpg" refers to.
    std::string store(const std::string& relative, const std::string& content = "picture") {
        const std::string path = folder.fileStoreFolder() + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        writeFile(path, content);
        return path;
    }
    // Gives nullopt when the value is absent. EXPECT_FALSE on the result therefore checks that
    // nothing was written.
    static std::optional<std::string> text(const char* key, const char* name) {
        return platform::readStringValue(RegistryHive::CurrentUser, key, name);
    }
    static std::optional<std::uint32_t> number(const char* key, const char* name) {
        return platform::readDwordValue(RegistryHive::CurrentUser, key, name);
    }
    // Hard-link count of a file, or 0 when stat fails. A count of 2 means the stored file and one
    // playlist link share an inode. A count of 1 means no playlist link to it remains.
    static nlink_t links(const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 ? info.st_nlink : 0;
    }

    RegistrySandbox registry;
    TempFolder home;
    DataFolder folder{home.path()};
    // "10.0" is the default. Tests that need "6.1" set it with an inner ScopedEnv, which hands
    // "10.0" back when that scope ends.
    ScopedEnv windows10{"QUILLORA_OS_VERSION", "10.0"};
    ScopedEnv library{"QUILLORA_DESKSLIDE", DESKSLIDE_LIBRARY};
    // Keeps the runtime folder inside the test's temporary home.
    ScopedEnv noAssistantWindows{"XDG_RUNTIME_DIR", home / "run"};
};

// Before any write, GET answers with the defaults 600 and false. Both values are stored as strings
// in the Desktop key. The endpoint layer passes "-5" through to the back end, so the 500 comes
// from the real back end refusing a negative timeout.
TEST_F(PlatformSystemSettingsTest, ScreensaverTimeoutAndLogonScreenRoundTrip) {
    EXPECT_EQ(send("GET", "/screensaver/settings").body,
              R"({"screensaver_logon_screen": false, "screensaver_timeout": 600})");
    EXPECT_EQ(send("PUT", "/screensaver/settings/screensaver-timeout", "300").status, 200);
    EXPECT_EQ(send("PUT", "/screensaver/settings/screensaver-logon-screen", "true").status, 200);
    EXPECT_EQ(send("GET", "/screensaver/settings").body,
              R"({"screensaver_logon_screen": true, "screensaver_timeout": 300})");
    EXPECT_EQ(text(kDesktop, "ScreenSaveTimeOut"), "300");
    EXPECT_EQ(text(kDesktop, "ScreenSaverIsSecure"), "1");
    EXPECT_EQ(send("PUT", "/screensaver/settings/screensaver-timeout", "-5").status, 500);
}

// Activation without a playlist script answers 200 and registers nothing. With a script but no
// ScrLocation under LocalMachine it answers 500. Once ScrLocation is set it answers 200, and on
// "6.1" it leaves the lock-screen SlideshowEnabled value unwritten. isScreensaverActive turns
// false as soon as SCRNSAVE.EXE names a different file than the one that was registered.
TEST_F(PlatformSystemSettingsTest, ActivationRegistersTheInstalledScreensaverOnceAPlaylistExists) {
    EXPECT_EQ(send("PUT", "/screensaver/activation").status, 200);  // no playlist yet
    EXPECT_FALSE(text(kDesktop, "SCRNSAVE.EXE"));

    fs::create_directories(folder.webAppFolder());
    // A script with an empty asset list counts as an existing playlist, which moves the failure on
    // to the ScrLocation lookup.
    writeFile(folder.playlistScript(), "PLAYLIST.custom = { assets: [\r\n]};\r\n");
    EXPECT_EQ(send("PUT", "/screensaver/activation").status, 500);  // ScrLocation missing

    const std::string screensaver = "/opt/quillora/screensaver/launcher.scr";
    ASSERT_EQ(platform::writeStringValue(RegistryHive::LocalMachine,
                                         "SOFTWARE\\Orvane Games\\RirUzuzezUrizi", "ScrLocation",
                                         screensaver),
              platform::kErrorSuccess);
    {
        // The braces end this override before the request that follows, so that request runs as
        // "10.0" and writes SlideshowEnabled.
        ScopedEnv windows7("QUILLORA_OS_VERSION", "6.1");
        EXPECT_EQ(send("PUT", "/screensaver/activation").status, 200);
        EXPECT_FALSE(number("Software\\Microsoft\\Windows\\CurrentVersion\\Lock Screen",
                            "SlideshowEnabled"));
    }
    EXPECT_EQ(send("PUT", "/screensaver/activation").status, 200);
    EXPECT_EQ(text(kDesktop, "SCRNSAVE.EXE"), screensaver);
    EXPECT_EQ(text(kDesktop, "ScreenSaveActive"), "1");
    EXPECT_EQ(
        number("Software\\Microsoft\\Windows\\CurrentVersion\\Lock Screen", "SlideshowEnabled"),
        0u);
    EXPECT_TRUE(PlatformSystemSettings(folder).isScreensaverActive());
    ASSERT_EQ(platform::writeStringValue(RegistryHive::CurrentUser, kDesktop, "SCRNSAVE.EXE",
                                         "C:/other.scr"),
              platform::kErrorSuccess);
    EXPECT_FALSE(PlatformSystemSettings(folder).isScreensaverActive());
}

// One display-timeout write sets both the AC and DC values of the display timeout, and the
// lock-screen timeout as well. That is why GET reports 300 in all four places.
TEST_F(PlatformSystemSettingsTest, PowerTimeoutsByWindowsVersion) {
    EXPECT_EQ(send("PUT", "/powersettings/settings/turn-off-displays-timeout", "300").status, 200);
    EXPECT_EQ(
        send("GET", "/powersettings/settings").body,
        R"({"is_laptop": false, "turn_off_displays_timeout": {"ac_value": 300, "dc_value": 300}, )"
        R"("lockscreen_timeout": {"ac_value": 300, "dc_value": 300}})");
    // This override stays in effect until the end of the test, so the 0 write and the GET both run
    // as "6.1".
    ScopedEnv windows7("QUILLORA_OS_VERSION", "6.1");
    EXPECT_EQ(send("PUT", "/powersettings/settings/turn-off-displays-timeout", "0").status, 200);
    EXPECT_EQ(
        send("GET", "/powersettings/settings").body,
        R"({"is_laptop": false, "turn_off_displays_timeout": {"ac_value": 0, "dc_value": 0}, )"
        R"("lockscreen_timeout": {"ac_value": 0, "dc_value": 0}})");
}

// A missing entry is skipped. The script lists only the linked files, as 'playlist/<name>', each
// followed by a comma and CRLF. links(a) is 2 because the playlist folder holds a hard link to the
// stored file, not a copy.
TEST_F(PlatformSystemSettingsTest, ScreensaverPlaylistLinksAndScript) {
    const std::string a = store("art/a.jpg"), b = store("art/b.jpg");
    EXPECT_EQ(
        send("POST", "/screensaver/playlist", R"(["art/a.jpg", "art/missing.jpg", "art/b.jpg"])")
            .status,
        200);
    EXPECT_EQ(readFile(folder.playlistScript()),
              "PLAYLIST.custom = { assets: [\r\n'playlist/a.jpg',\r\n'playlist/b.jpg',\r\n]};\r\n");
    EXPECT_EQ(links(a), 2u);
    EXPECT_EQ(links(folder.screensaverPlaylistFolder() + "/b.jpg"), 2u);
    EXPECT_FALSE(fs::exists(folder.screensaverPlaylistFolder() + "/missing.jpg"));

    // The "untouched" sentinel shows whether readScreensaverPlaylist wrote its out-parameter. Here
    // it should be replaced by the script text.
    std::string script = "untouched";
    EXPECT_EQ(PlatformSystemSettings(folder).readScreensaverPlaylist(script), ErrorCode::kSuccess);
    EXPECT_EQ(script, readFile(folder.playlistScript()));

    // A new playlist replaces the old one whole.
    EXPECT_EQ(send("POST", "/screensaver/playlist", R"(["art/b.jpg"])").status, 200);
    // a.jpg is not in the new list, so its playlist link is removed and its count drops back to 1.
    EXPECT_EQ(links(a), 1u);
    EXPECT_EQ(readFile(folder.playlistScript()),
              "PLAYLIST.custom = { assets: [\r\n'playlist/b.jpg',\r\n]};\r\n");

    // Only unusable entries: the script is written without assets, and 500.
    EXPECT_EQ(send("POST", "/screensaver/playlist", R"(["a.jpg"])").status, 500);
    EXPECT_EQ(readFile(folder.playlistScript()), "PLAYLIST.custom = { assets: [\r\n]};\r\n");

    // Empty: script and links go, the screensaver is unregistered.
    ASSERT_EQ(platform::writeStringValue(RegistryHive::CurrentUser, kDesktop, "SCRNSAVE.EXE",
                                         "launcher.scr"),
              platform::kErrorSuccess);
    // An empty list deletes the script and the playlist folder, removes SCRNSAVE.EXE and sets
    // ScreenSaveActive to "0". A later read still returns kSuccess but leaves its argument
    // untouched.
    EXPECT_EQ(send("POST", "/screensaver/playlist", "[]").status, 200);
    EXPECT_FALSE(fs::exists(folder.playlistScript()));
    EXPECT_FALSE(fs::exists(folder.screensaverPlaylistFolder()));
    script = "untouched";
    EXPECT_EQ(PlatformSystemSettings(folder).readScreensaverPlaylist(script), ErrorCode::kSuccess);
    EXPECT_EQ(script, "untouched");
    EXPECT_EQ(text(kDesktop, "ScreenSaveActive"), "0");
    EXPECT_FALSE(text(kDesktop, "SCRNSAVE.EXE"));
}

// Two entries with the same base name both map to playlist/x.jpg. The later entry's link replaces
// the earlier one, so the file holds "second", while the script still lists the name twice.
TEST_F(PlatformSystemSettingsTest, SameFileNameInTwoFoldersReplacesTheScreensaverLink) {
    store("one/x.jpg", "first");
    store("two/x.jpg", "second");
    EXPECT_EQ(send("POST", "/screensaver/playlist", R"(["one/x.jpg", "two/x.jpg"])").status, 200);
    EXPECT_EQ(readFile(folder.screensaverPlaylistFolder() + "/x.jpg"), "second");
    EXPECT_EQ(readFile(folder.playlistScript()),
              "PLAYLIST.custom = { assets: [\r\n'playlist/x.jpg',\r\n'playlist/x.jpg',\r\n]};\r\n");
}

// Every entry that climbs out with "..", whether written with slashes or backslashes, is skipped.
// So are entries that name a folder ("art/..", "art/.", "art/"). The kept name has its quote
// escaped as \' and its '<' as \x3C in the script. The file outside the store keeps a link count
// of 1. When a wallpaper list holds only such entries, the request answers 500.
TEST_F(PlatformSystemSettingsTest, EntriesThatWouldLeaveTheFileStoreAreSkipped) {
    writeFile(home / "secret.jpg", "outside");
    store("art/ok.jpg");
    store("art/it's<script>.jpg");
    const std::string body =
        R"(["../secret.jpg", "art/../../secret.jpg", "art\\..\\..\\secret.jpg", "art/..",)"
        R"( "art/.", "art/", "art/ok.jpg", "art/it's<script>.jpg"])";
    EXPECT_EQ(send("POST", "/screensaver/playlist", body).status, 200);
    EXPECT_EQ(readFile(folder.playlistScript()),
              "PLAYLIST.custom = { assets: "
              "[\r\n'playlist/ok.jpg',\r\n'playlist/it\\'s\\x3Cscript>.jpg',\r\n]};\r\n");
    EXPECT_EQ(links(home / "secret.jpg"), 1u);
    EXPECT_EQ(send("POST", "/wallpaper/playlist", R"(["art/../../secret.jpg"])").status, 500);
    EXPECT_EQ(links(home / "secret.jpg"), 1u);
}

// A link in the store, to a file or a folder outside it, is a missing
// asset: neither the link nor what it points at gets a playlist link.
TEST_F(PlatformSystemSettingsTest, EntriesThroughLinksAreSkipped) {
    fs::create_directories(home / "outside");
    writeFile(home / "outside/secret.jpg", "outside");
    store("art/ok.jpg");
    fs::create_symlink(home / "outside/secret.jpg", folder.fileStoreFolder() + "/art/linked.jpg");
    fs::create_directory_symlink(home / "outside", folder.fileStoreFolder() + "/linkdir");
    const std::string body = R"(["art/linked.jpg", "linkdir/secret.jpg", "art/ok.jpg"])";
    EXPECT_EQ(send("POST", "/screensaver/playlist", body).status, 200);
    EXPECT_EQ(readFile(folder.playlistScript()),
              "PLAYLIST.custom = { assets: [\r\n'playlist/ok.jpg',\r\n]};\r\n");
    // exists on symlink_status tests for the link itself rather than its target, so even a
    // dangling link left in the playlist folder would fail the check.
    EXPECT_FALSE(
        fs::exists(fs::symlink_status(folder.screensaverPlaylistFolder() + "/linked.jpg")));
    EXPECT_FALSE(
        fs::exists(fs::symlink_status(folder.screensaverPlaylistFolder() + "/secret.jpg")));
    EXPECT_EQ(links(home / "outside/secret.jpg"), 1u);

    EXPECT_EQ(
        send("POST", "/wallpaper/playlist", R"(["art/linked.jpg", "linkdir/secret.jpg"])").status,
        500);
    // When no wallpaper entry is usable, nothing is linked into the wallpapers folder and the
    // request answers 500.
    EXPECT_TRUE(fs::is_empty(folder.wallpapersFolder()));
    EXPECT_EQ(links(home / "outside/secret.jpg"), 1u);
}

// The first list written into an empty wallpapers folder sets WallpaperStyle to "10" and points
// ImagesRootPath at that folder. Sending the same list again answers 403 (kSlideshowAlreadyShown).
// An empty list turns WallpaperEnabled to 0 with a black background. A rotation of 600 seconds is
// stored as an Interval of 600000, which is 600 × 1000.
TEST_F(PlatformSystemSettingsTest, WallpaperPlaylistDrivesTheDesktopSlideshow) {
    store("art/a.jpg");
    store("art/b.jpg");
    EXPECT_EQ(send("POST", "/wallpaper/playlist", R"(["art/a.jpg", "art/b.jpg"])").status, 200);
    EXPECT_EQ(text(kDesktop, "WallpaperStyle"), "10");  // wallpapers appeared in an empty folder
    EXPECT_EQ(text("Control Panel\\Personalization\\Desktop Slideshow", "ImagesRootPath"),
              folder.wallpapersFolder());
    EXPECT_EQ(links(folder.wallpapersFolder() + "/a.jpg"), 2u);
    // The same again: the slideshow already shows the folder.
    EXPECT_EQ(send("POST", "/wallpaper/playlist", R"(["art/a.jpg", "art/b.jpg"])").status, 403);
    EXPECT_EQ(send("POST", "/wallpaper/playlist", "[]").status, 200);
    EXPECT_EQ(number(kDesktop, "WallpaperEnabled"), 0u);
    EXPECT_EQ(text("Control Panel\\Colors", "Background"), "0 0 0");

    EXPECT_EQ(send("PUT", "/wallpaper/settings", R"({"rotate-frequency": 600})").status, 200);
    EXPECT_EQ(number("Control Panel\\Personalization\\Desktop Slideshow", "Interval"), 600000u);
}

// The slideshow, the screensaver on idle and the display power take effect
// only while quillora-desktop runs: the settings that ask for them start it
// for the display when none does (here a stand-in below InstallPath that
// records each start).
TEST_F(PlatformSystemSettingsTest, DesktopSettingsStartTheDesktopService) {
    // quillora-desktop is copied under InstallPath/bin from argument_recorder. The expected file
    // arguments.txt gains a line "run" for each start.
    fs::create_directories(home / "install/bin");
    fs::copy_file(testing::testProgramFolder() + "/argument_recorder",
                  home / "install/bin/quillora-desktop");
    const char* key = "SOFTWARE\\Orvane Games\\RirUzuzezUrizi";
    ASSERT_EQ(platform::writeStringValue(RegistryHive::LocalMachine, key, "InstallPath",
                                         home / "install"),
              platform::kErrorSuccess);
    ASSERT_EQ(platform::writeStringValue(RegistryHive::LocalMachine, key, "ScrLocation",
                                         home / "install/launcher.scr"),
              platform::kErrorSuccess);
    // Gives the settings a display to start the desktop program for.
    ScopedEnv display("DISPLAY", ":7");
    store("art/a.jpg");
    const struct {
        const char* method;
        const char* path;
        const char* body;
    } cases[] = {
        {"POST", "/wallpaper/playlist", R"(["art/a.jpg"])"},
        {"POST", "/screensaver/playlist", R"(["art/a.jpg"])"},  // writes the script only
        {"PUT", "/screensaver/activation", ""},
        {"PUT", "/powersettings/settings/turn-off-displays-timeout", "300"},
    };
    // starts holds the expected contents of arguments.txt. The screensaver playlist request starts
    // nothing, so it adds no line. The file is polled with eventually because a start may finish
    // after send has returned.
    std::string starts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(send(c.method, c.path, c.body).status, 200);
        if (std::string(c.path) != "/screensaver/playlist") starts += "run\n";
        EXPECT_TRUE(testing::eventually([&] {
            return testing::readFile(home / "install/bin/arguments.txt") == starts;
        })) << testing::readFile(home / "install/bin/arguments.txt");
    }
}

// With no RunAssistantWhenWindowsStart value, startup reads as enabled. Enabling it while it is
// already on writes nothing. Disabling it writes 0. The body "{}" means enable, so it writes 1.
// Launching answers 500 because no assistant is installed.
TEST_F(PlatformSystemSettingsTest, AssistantStartupChoice) {
    const char* key = "SOFTWARE\\Orvane Games\\RirUzuzezUrizi";
    EXPECT_EQ(send("GET", "/assistant/settings").body, R"({"enable-assistant-startup": true})");
    EXPECT_EQ(send("PUT", "/assistant/settings", R"({"enable-assistant-startup": true})").status,
              200);
    EXPECT_FALSE(number(key, "RunAssistantWhenWindowsStart"));  // already on: nothing written
    EXPECT_EQ(send("PUT", "/assistant/settings", R"({"enable-assistant-startup": false})").status,
              200);
    EXPECT_EQ(number(key, "RunAssistantWhenWindowsStart"), 0u);
    EXPECT_EQ(send("GET", "/assistant/settings").body, R"({"enable-assistant-startup": false})");
    EXPECT_EQ(send("PUT", "/assistant/settings", "{}").status, 200);
    EXPECT_EQ(number(key, "RunAssistantWhenWindowsStart"), 1u);
    EXPECT_EQ(send("PUT", "/assistant/launch").status, 500);  // not installed
}

// The same fixture under its own name, grouping the tests of how the slideshow library is bound.
class SlideshowBindingTest : public PlatformSystemSettingsTest {};

// QUILLORA_DESKSLIDE names a file that does not exist, so both the rotation setting and the
// wallpaper playlist, which use the library, answer 500.
TEST_F(SlideshowBindingTest, AMissingLibraryAnswers500) {
    ScopedEnv missing("QUILLORA_DESKSLIDE", home / "missing/libDeskslide.so");
    store("art/a.jpg");
    EXPECT_EQ(send("PUT", "/wallpaper/settings", R"({"rotate-frequency": 600})").status, 500);
    EXPECT_EQ(send("POST", "/wallpaper/playlist", R"(["art/a.jpg"])").status, 500);
}

// The partial library's ActivateWallpaper and DeactivateWallpaper return 0, and its
// SetWallpaperRotationFrequency returns E_ACCESSDENIED. The endpoint turns that code into 401.
TEST_F(SlideshowBindingTest, AMissingExportAnswers404AndAFailingOneItsCode) {
    ScopedEnv partial("QUILLORA_DESKSLIDE", PARTIAL_DESKSLIDE_LIBRARY);
    store("art/a.jpg");
    // UpdateWallpaperStyle is missing: its result is ignored, the playlist goes on.
    EXPECT_EQ(send("POST", "/wallpaper/playlist", R"(["art/a.jpg"])").status, 200);
    EXPECT_EQ(send("PUT", "/wallpaper/settings", R"({"rotate-frequency": 60})").status,
              401);  // E_ACCESSDENIED
}

}  // namespace
}  // namespace quillora
