// The real quillora-desktop on a private Xvfb, with the back end that only
// logs (QUILLORA_DESKTOP=none): the log says what it would show. The hive is
// written as the programs write it, through the platform's own functions.
#include <signal.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/data_folder.h"
#include "platform/com/desktop_wallpaper.h"
#include "platform/power.h"
#include "platform/registry_values.h"
#include "platform/wallpaper_parameters.h"
#include "tests/support/background_process.h"
#include "tests/support/child_process.h"
#include "tests/support/custom_xvfb.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

namespace quillora {
namespace {

using namespace std::chrono_literals;
using testing::BackgroundProcess;
using testing::ScopedEnv;
using testing::TempFolder;

// Runs the real quillora-desktop program on its own X server with the back end that only logs,
// changes its settings through the platform functions other programs use, and checks what it does
// through its log file. The fixture's members build a temporary folder first and then point the
// registry, data folder, runtime folder and back end at it through environment variables, so every
// process started later sees only this sandbox. shown() and lastShow() parse the "] show " lines
// of the log, and logHas() polls until a text appears. Other tests run the program as a child to
// read its exit code and standard error, or signal it to check its crash reports. wide() widens
// each char to one char16_t, so only ASCII paths come through unchanged.
std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class DesktopProcessTest : public ::testing::Test {
  protected:
    using Environment = std::map<std::string, std::optional<std::string>>;

    // Starts the service with --verbose and sends its standard error to desktop.err. It then waits
    // until the log names the "none" back end, so callers know the process is up and logging.
    // EXPECT rather than ASSERT lets the process still be returned, and the caller owns it, when
    // that line never appears.
    std::unique_ptr<BackgroundProcess> start(const Environment& extra = {}) {
        auto service = std::make_unique<BackgroundProcess>(QUILLORA_DESKTOP_PROGRAM,
                                                           std::vector<std::string>{"--verbose"},
                                                           extra, temp_ / "desktop.err");
        EXPECT_TRUE(logHas("through back end \"none\""));
        return service;
    }

    // The log lies below XDG_DATA_HOME as set by data_, which is why the path is built from temp_
    // / "data".
    std::string log() const {
        return testing::readFile(temp_ / "data/" + std::string(kDataFolderName) +
                                 "/Logs/quillora-desktop.log");
    }
    bool logHas(const std::string& text) const {
        // Re-reads the whole log on each poll; false means the text never appeared within the time
        // eventually allows.
        return testing::eventually([&] { return log().find(text) != std::string::npos; });
    }
    // The pictures handed to the back end, in order; "" for a colour alone.
    std::vector<std::string> shown() const {
        // A line such as [info] show "/tmp/t/pictures/a.jpg" fill on colour 0 0 0 gives
        // /tmp/t/pictures/a.jpg, the text between the first quote after "] show " and the next
        // quote; a line with no quote, such as show colour 16 32 48, gives "".
        std::vector<std::string> pictures;
        std::istringstream lines(log());
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find("] show ");
            if (at == std::string::npos) continue;
            const std::size_t open = line.find('"', at);
            pictures.push_back(open == std::string::npos
                                   ? ""
                                   : line.substr(open + 1, line.find('"', open + 1) - open - 1));
        }
        return pictures;
    }

    // The last thing handed to the back end, as the log says it.
    std::string lastShow() const {
        const std::string text = log();
        // rfind finds the last show line; starting at at + 2 skips the "] ", so the result begins
        // with "show" and ends before the newline, as in "show colour 16 32 48".
        const std::size_t at = text.rfind("] show ");
        return at == std::string::npos ? "" : text.substr(at + 2, text.find('\n', at) - at - 2);
    }

    std::string picture(const std::string& name) {
        // Calling this again with the same name rewrites the same file and returns the same path,
        // which lets the case tables build their expected lines with picture() before the case
        // runs.
        std::filesystem::create_directories(temp_ / "pictures");
        testing::writeFile(temp_ / "pictures/" + name, "picture");
        return temp_ / "pictures/" + name;
    }
    static void setWallpaper(const std::string& path) {
        // Within a void helper, ASSERT_EQ only leaves the helper on failure; the test goes on with
        // the setting unwritten.
        ASSERT_EQ(platform::setDeskWallpaper(wide(path), platform::kSpifUpdateIniFile),
                  platform::kErrorSuccess);
    }
    static void setText(std::string_view key, std::string_view name, const std::string& text) {
        ASSERT_EQ(platform::writeStringValue(platform::RegistryHive::CurrentUser, key, name, text),
                  platform::kErrorSuccess);
    }

    // Members are built in declaration order, so temp_ exists before the ScopedEnv members below
    // use its path. They are destroyed in reverse order, so the X server goes first and the folder
    // last.
    TempFolder temp_;
    ScopedEnv registry_{"QUILLORA_REGISTRY_DIR", temp_ / "registry"};
    ScopedEnv data_{"XDG_DATA_HOME", temp_ / "data"};
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", temp_.path()};
    ScopedEnv backEnd_{"QUILLORA_DESKTOP", "none"};
    // Each test gets a fresh default X server; tests that need another layout, or its loss, reset
    // this pointer.
    std::unique_ptr<testing::XServer> x_ = std::make_unique<testing::XServer>();
};

TEST_F(DesktopProcessTest, AppliesWhatTheHiveSaysAtStartAndAtEachChange) {
    ASSERT_TRUE(x_->running());
    setWallpaper(picture("a.jpg"));
    const auto service = start();
    // At start the wallpaper is laid out with fill on a black background, colour 0 0 0.
    EXPECT_TRUE(logHas("show \"" + picture("a.jpg") + "\" fill on colour 0 0 0"));

    // Each case starts from the state the earlier ones left, so the order matters. The colour set
    // in the second case carries through to the end, and the tiling set in the third still applies
    // when a wallpaper returns in the fifth.
    const struct {
        const char* change;
        std::function<void()> write;
        std::string shows;
    } cases[] = {
        {"another wallpaper", [this] { setWallpaper(picture("b.png")); },
         "show \"" + picture("b.png") + "\" fill on colour 0 0 0"},
        {"a background colour",
         [] {
             // As a Windows COLORREF, 0x00302010 holds red in the low byte: red 0x10 = 16, green
             // 0x20 = 32, blue 0x30 = 48, which matches "colour 16 32 48".
             ASSERT_EQ(platform::setSysColor(platform::kColorBackground, 0x00302010),
                       platform::kErrorSuccess);
         },
         "show \"" + picture("b.png") + "\" fill on colour 16 32 48"},
        {"tiled",
         [] {
             // TileWallpaper "1" with WallpaperStyle "0" makes the layout tile.
             setText("Control Panel\\Desktop", "TileWallpaper", "1");
             setText("Control Panel\\Desktop", "WallpaperStyle", "0");
         },
         "show \"" + picture("b.png") + "\" tile on colour 16 32 48"},
        {"no wallpaper", [] { setWallpaper(""); }, "show colour 16 32 48"},
        {"a wallpaper again", [this] { setWallpaper(picture("c.jpg")); },
         "show \"" + picture("c.jpg") + "\" tile on colour 16 32 48"},
        {"the wallpaper disabled",
         [] {
             // Turning the wallpaper off through the COM interface leaves only the colour, though
             // a picture path is still set.
             com::DesktopWallpaper desktop;
             ASSERT_EQ(desktop.Enable(false), com::kOk);
         },
         "show colour 16 32 48"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Counting the show lines first means an older line that happens to match cannot pass the
        // check: a new show must appear, and the last one must be the expected text.
        const std::size_t before = shown().size();
        c.write();
        EXPECT_TRUE(testing::eventually([&] {
            return shown().size() > before && lastShow() == c.shows;
        })) << log();
    }
    // waitForExit(0ms) returning false means the service is still running after every change.
    EXPECT_FALSE(service->waitForExit(0ms));
}

// Windows' default display-off time is nobody's choice here: until the
// configurator sets one (its writes end with ActivePowerScheme), the
// desktop's own display power stays. Xvfb has no DPMS, so the log says what
// would apply.
TEST_F(DesktopProcessTest, TheDisplayPowerFollowsTheSchemeOnlyOnceOneIsChosen) {
    const auto service = start();
    EXPECT_TRUE(logHas("the displays' power stays as the desktop sets it")) << log();
    EXPECT_TRUE(logHas("the desktop stays as it is until one is chosen")) << log();
    // Before any scheme is chosen, no display-off time may be logged at all.
    EXPECT_EQ(log().find("displays off after"), std::string::npos) << log();

    // Choosing the Balanced scheme makes the service log a 600 s display-off time on mains, marked
    // as not applied.
    ASSERT_EQ(platform::powerSetActiveScheme(platform::kBalancedScheme), platform::kErrorSuccess);
    EXPECT_TRUE(logHas("displays off after 600 s (on mains), not applied")) << log();
}

TEST_F(DesktopProcessTest, ASecondInstanceForTheSameDisplayEndsAtOnce) {
    const auto service = start();
    // The bare display name and the one with screen ".0" must both count as the same display. Each
    // second instance exits with 0 and a single line on standard error, while the first keeps
    // running.
    for (const std::string& display : {x_->display(), x_->display() + ".0"}) {
        SCOPED_TRACE(display);
        const testing::ChildResult second =
            testing::runChild(QUILLORA_DESKTOP_PROGRAM, {}, {{"DISPLAY", display}});
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_EQ(second.err, "quillora-desktop is already running on " + display + "\n");
    }
    EXPECT_FALSE(service->waitForExit(0ms));
}

// A session without a runtime folder, on an account that has never run
// the programs: the lock goes into the data folder, which is made for it.
TEST_F(DesktopProcessTest, WithoutARuntimeFolderANewAccountLocksInItsDataFolder) {
    // Unsets the runtime folder for this test only; the data folder must not exist yet, so the
    // service has to create it to hold the lock.
    ScopedEnv noRuntime{"XDG_RUNTIME_DIR", std::nullopt};
    ASSERT_FALSE(std::filesystem::exists(temp_ / "data"));
    const auto service = start();
    EXPECT_FALSE(service->waitForExit(0ms));
    // The lock file's name carries the display name.
    EXPECT_TRUE(std::filesystem::exists(temp_ / "data/" + std::string(kDataFolderName) +
                                        "/quillora-desktop-" + x_->display() + ".lock"));
}

TEST_F(DesktopProcessTest, WithoutADisplayItSaysSoAndFails) {
    const std::string unset =
        "quillora-desktop: cannot start: there is no X display (DISPLAY is not set): run it in a "
        "desktop session, or under a virtual display such as Xvfb\n";
    const std::string waylandUnset =
        "quillora-desktop: cannot start: this Wayland session offers no X display (DISPLAY is not "
        "set): the program runs through Xwayland, so turn on the compositor's Xwayland support\n";
    // XDG_SESSION_TYPE is unset in every run, so only WAYLAND_DISPLAY decides whether the Wayland
    // wording is used. An empty DISPLAY is treated the same as an unset one, and every case exits
    // with 1.
    const struct {
        std::optional<std::string> display;
        std::optional<std::string> wayland;
        std::string says;
    } cases[] = {
        {std::nullopt, std::nullopt, unset},
        {"", std::nullopt, unset},
        {"nowhere", std::nullopt,
         "quillora-desktop: cannot start: the X display \"nowhere\" cannot be reached: is the X "
         "server running, and may this user connect to it?\n"},
        {":9999", std::nullopt,
         "quillora-desktop: cannot start: the X display \":9999\" cannot be reached: is the X "
         "server running, and may this user connect to it?\n"},
        {std::nullopt, "wayland-nowhere", waylandUnset},
        {":9999", "wayland-nowhere",
         "quillora-desktop: cannot start: the X display \":9999\" cannot be reached: on this "
         "Wayland session the program runs through Xwayland, which does not answer\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display.value_or("(unset)") + " " + c.wayland.value_or("(no Wayland)"));
        const testing::ChildResult result = testing::runChild(QUILLORA_DESKTOP_PROGRAM, {},
                                                              {{"DISPLAY", c.display},
                                                               {"WAYLAND_DISPLAY", c.wayland},
                                                               {"XDG_SESSION_TYPE", std::nullopt}});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, c.says);
    }
}

TEST_F(DesktopProcessTest, EndsCleanlyWhenItsDisplayGoes) {
    const auto service = start();
    ASSERT_TRUE(logHas("the desktop stays as it is until one is chosen"));
    // Stopping the X server under the running service; it must exit with 0 after logging that the
    // display is gone.
    x_.reset();
    EXPECT_EQ(service->waitForExit(), 0);
    EXPECT_TRUE(logHas("is gone; ending"));
    EXPECT_EQ(testing::readFile(temp_ / "desktop.err"), "");  // no Xlib message
}

// Each connection the server accepts is in its audit, with the client's
// process: the service makes one and keeps it. A check that opened and
// closed one first could be a bare server's last client, after which the
// server resets and refuses the service's real connection.
TEST_F(DesktopProcessTest, OpensOneConnectionToItsDisplayAndKeepsIt) {
    const std::string audit = temp_ / "audit.log";
    // Audit level 4 makes this server write each accepted connection to the audit file.
    testing::CustomXvfb server({"-audit", "4"}, audit);
    ASSERT_TRUE(server.running());
    const auto service = start();
    // Only audit lines naming the service's process id count, so connections from the test itself
    // are ignored.
    const std::string mine = "pid=" + std::to_string(service->pid()) + " )";
    const auto count = [&](const std::string& what) {
        std::istringstream lines(testing::readFile(audit));
        int found = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.find(what) != std::string::npos && line.find(mine) != std::string::npos) {
                ++found;
            }
        }
        return found;
    };
    // Waits for the first connection, then checks there is exactly one.
    ASSERT_TRUE(testing::eventually([&] { return count(" connected") > 0; }))
        << testing::readFile(audit);
    EXPECT_EQ(count(" connected"), 1) << testing::readFile(audit);
    EXPECT_FALSE(service->waitForExit(0ms));
}

// A fatal signal files a report below the data folder, as the other
// programs' crashes do, with the service's log attached, and the process
// still dies of its signal.
TEST_F(DesktopProcessTest, AFatalSignalLeavesACrashReport) {
    const std::filesystem::path reports =
        temp_ / "data/" + std::string(kDataFolderName) + "/CrashReports";
    // For each signal, the reports and the log are removed first, so the single complete report
    // and its attached log can only come from this run.
    for (const int signal : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        std::filesystem::remove_all(reports);
        std::filesystem::remove(temp_ / "data/" + std::string(kDataFolderName) +
                                "/Logs/quillora-desktop.log");
        const auto service = start();
        ASSERT_EQ(::kill(service->pid(), signal), 0);
        // -1 is expected here rather than a normal exit code, as the process dies of the signal.
        EXPECT_EQ(service->waitForExit(), -1);
        std::vector<std::filesystem::path> complete;
        std::error_code ignored;
        // The error_code overload makes a missing reports folder yield no entries, so the count
        // check below fails instead of the loop throwing.
        for (const auto& entry : std::filesystem::directory_iterator(reports, ignored)) {
            // Only report folders holding a "complete" marker are counted.
            if (std::filesystem::exists(entry.path() / "complete")) {
                complete.push_back(entry.path());
            }
        }
        ASSERT_EQ(complete.size(), 1u);
        const std::string report = testing::readFile(complete.front() / "report.txt");
        EXPECT_NE(report.find("application: Quillora Desktop\n"), std::string::npos) << report;
        EXPECT_TRUE(std::filesystem::exists(complete.front() / "1-quillora-desktop.log"));
    }
}

// A monitor turned off changes the screen: the wallpaper is laid out again.
TEST_F(DesktopProcessTest, ChangedMonitorsShowTheWallpaperAgain) {
    // The default server is stopped before a two-monitor one takes its place, and before the
    // service starts.
    x_.reset();
    x_ = std::make_unique<testing::XServer>(testing::XServer::Layout::TwoMonitors);
    ASSERT_TRUE(x_->running());
    setWallpaper(picture("a.jpg"));
    const auto service = start();
    ASSERT_TRUE(logHas("show \"" + picture("a.jpg") + "\""));
    // Turning one output off must make the service lay out the same picture again: two shows in
    // total, both of a.jpg.
    ASSERT_EQ(x_->run("xrandr --output DUMMY1 --off"), 0);
    EXPECT_TRUE(logHas("the monitors changed"));
    EXPECT_TRUE(testing::eventually([&] { return shown().size() == 2; }));
    EXPECT_EQ(shown(), (std::vector<std::string>{picture("a.jpg"), picture("a.jpg")}));
}

// A hive that does not parse is reported and changes nothing; once repaired,
// its values show.
TEST_F(DesktopProcessTest, AnUnparseableHiveIsLoggedAndWaitedOut) {
    setWallpaper(picture("a.jpg"));
    const auto service = start();
    ASSERT_TRUE(logHas("show \"" + picture("a.jpg") + "\""));
    const std::string hive = temp_ / "registry/HKEY_CURRENT_USER.reg";
    // The hive text is kept as the program wrote it, so it can be put back later with one picture
    // name changed.
    std::string good = testing::RegistrySandbox::readText(hive);
    testing::RegistrySandbox::replaceText(hive, "this is no hive\n");
    // A hive that does not parse is logged, and the service keeps running without showing anything
    // new.
    EXPECT_TRUE(logHas("will not be written until it is repaired"));
    EXPECT_FALSE(service->waitForExit(0ms));

    const std::size_t at = good.find("a.jpg");
    ASSERT_NE(at, std::string::npos);
    // 5 is the length of "a.jpg", which is replaced by "b.jpg". That file is never written by
    // picture(), so the expected path is built by hand.
    good.replace(at, 5, "b.jpg");
    testing::RegistrySandbox::replaceText(hive, good);
    EXPECT_TRUE(logHas("show \"" + temp_ / "pictures/b.jpg\""));
    // Exactly two shows: the unparseable hive caused none.
    EXPECT_EQ(shown(), (std::vector<std::string>{picture("a.jpg"), temp_ / "pictures/b.jpg"}));
}

// Three pictures at the shortest interval, sped up by the time divisor.
TEST_F(DesktopProcessTest, TheSlideshowTurnsTakesNewPicturesAndStops) {
    for (const bool shuffle : {false, true}) {
        SCOPED_TRACE(shuffle ? "shuffled" : "in name order");
        TempFolder folder;
        for (const char* name : {"1.png", "2.jpg", "3.JPEG"}) {
            testing::writeFile(folder / name, "picture");
        }
        // The interval of 60,000 ms divided by 600 gives a turn every 100 ms.
        const auto service = start({{"QUILLORA_TEST_TIME_DIVISOR", "600"}});  // 100 ms turns
        com::DesktopWallpaper desktop;
        ASSERT_EQ(desktop.SetSlideshowOptions(shuffle ? com::kSlideshowShuffleImages : 0, 60'000),
                  com::kOk);
        // The folder holds three pictures; the upper-case extension of 3.JPEG must still count as
        // a picture.
        ASSERT_EQ(desktop.SetSlideshow({wide(folder.path())}), com::kOk);

        auto slides = [&] {
            std::vector<std::string> names;
            for (const std::string& path : shown()) {
                if (path.starts_with(folder.path())) {
                    names.push_back(std::filesystem::path(path).filename().string());
                }
            }
            return names;
        };
        // Nine shows are three full passes over the three pictures.
        ASSERT_TRUE(testing::eventually([&] { return slides().size() >= 9; })) << log();
        const std::vector<std::string> first = slides();
        // No picture may show twice in a row, even where one shuffled pass ends and the next
        // begins.
        for (std::size_t i = 1; i < first.size(); ++i) EXPECT_NE(first[i], first[i - 1]) << i;
        // Each full group of three must hold all three pictures once; a partial last group is
        // skipped by the pass + 3 <= size test.
        for (std::size_t pass = 0; pass + 3 <= first.size(); pass += 3) {
            EXPECT_EQ(std::set<std::string>(first.begin() + static_cast<long>(pass),
                                            first.begin() + static_cast<long>(pass + 3)),
                      (std::set<std::string>{"1.png", "2.jpg", "3.JPEG"}));
        }
        // Without shuffle, the order is by name and repeats: 1.png, 2.jpg, 3.JPEG, and again.
        if (!shuffle) {
            EXPECT_EQ(
                std::vector<std::string>(first.begin(), first.begin() + 6),
                (std::vector<std::string>{"1.png", "2.jpg", "3.JPEG", "1.png", "2.jpg", "3.JPEG"}));
        }

        // A picture added to the folder while the slideshow runs must join it.
        testing::writeFile(folder / "4.jpg", "picture");
        EXPECT_TRUE(testing::eventually([&] {
            const auto names = slides();
            return std::find(names.begin(), names.end(), "4.jpg") != names.end();
        }));

        // Setting a single wallpaper stops the slideshow; after that, no further slides may
        // appear.
        setWallpaper(picture("single.jpg"));
        EXPECT_TRUE(logHas("slideshow stopped"));
        EXPECT_TRUE(logHas("show \"" + picture("single.jpg") + "\""));
        const std::size_t stoppedAt = slides().size();
        // At 100 ms a turn, 500 ms would allow five more slides if the slideshow were still
        // turning.
        std::this_thread::sleep_for(500ms);  // five turns, were it still turning
        EXPECT_EQ(slides().size(), stoppedAt);
        EXPECT_EQ(shown().back(), picture("single.jpg"));

        // The service is killed and its log removed, so the second round's shown() starts from an
        // empty log.
        service->kill();
        ASSERT_TRUE(service->waitForExit());
        std::filesystem::remove(temp_ / "data/" + std::string(kDataFolderName) +
                                "/Logs/quillora-desktop.log");
    }
}

}  // namespace
}  // namespace quillora
