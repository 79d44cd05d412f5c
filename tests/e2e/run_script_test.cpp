// `make run` as a user meets it: with a display the configurator window
// opens and Ctrl-C ends everything the script started; without one the
// script runs its own two-monitor X server, the tour and the player, leaves
// three screenshots (the configurator, the player, the desktop with the
// tour's wallpaper) and ends by itself with 0.
#include <signal.h>

#include <filesystem>

#include "common/desktop_control.h"
#include "tests/e2e/program_fixture.h"
#include "tests/support/child_process.h"

namespace quillora::testing {
namespace {

namespace fs = std::filesystem;

// A home of the test's own, so the script lays the player app, writes the
// installation values and keeps its logs away from the user's.
std::map<std::string, std::optional<std::string>> runEnvironment(
    const TempFolder& home, std::optional<std::string> display) {
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    return {{"HOME", home.path()},
            {"XDG_DATA_HOME", home / "data"},
            {"XDG_CONFIG_HOME", home / "config"},
            {"XDG_RUNTIME_DIR", home / "run"},
            {"QUILLORA_REGISTRY_DIR", home / "registry"},
            {"QUILLORA_SYSLOG_SOCKET", home / "no-syslog"},
            {"OUT_DIR", home / "out"},
            {"DISPLAY", std::move(display)}};
}

// Ends a script still running at the end of a test the way Ctrl-C does, so
// that it takes down what it started (a SIGKILL would orphan it all).
struct ScriptEnder {
    BackgroundProcess& run;
    ~ScriptEnder() {
        if (run.started() && !run.waitForExit(std::chrono::milliseconds(0))) {
            ::kill(run.pid(), SIGINT);
            run.waitForExit(std::chrono::seconds(30));
        }
    }
};

std::unique_ptr<BackgroundProcess> startRun(const TempFolder& home,
                                            std::optional<std::string> display) {
    return std::make_unique<BackgroundProcess>(
        QUILLORA_SOURCE_DIR "/scripts/run", std::vector<std::string>{QUILLORA_BUILD_DIR},
        runEnvironment(home, std::move(display)), home / "run.err");
}

// Lines the script printed until it ended or `last` came.
std::string outputUntil(BackgroundProcess& run, const std::string& last,
                        std::chrono::seconds timeout) {
    std::string lines;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto line = run.readLine(std::chrono::seconds(1));
        if (!line) {
            if (run.waitForExit(std::chrono::milliseconds(0))) break;
            continue;
        }
        lines += *line + "\n";
        if (line->find(last) != std::string::npos) break;
    }
    return lines;
}

// "WIDTHxHEIGHT COLOURS" of a picture, as ImageMagick counts them.
std::string pictureShape(const std::string& file) {
    return runChild("/usr/bin/identify", {"-format", "%wx%h %k", file}, {}).out;
}

// How far the part of `screenshot` at `left` (one 1024 x 768 monitor) is
// from `picture` filled into the monitor: ImageMagick's normalized RMSE, 0
// for the same pixels, 1 for the farthest.
double distanceFromFilled(const std::string& screenshot, int left, const std::string& picture) {
    const ChildResult result =
        runChild("/usr/bin/convert",
                 {screenshot, "-crop", "1024x768+" + std::to_string(left) + "+0", "+repage", "(",
                  picture, "-resize", "1024x768^", "-gravity", "center", "-extent", "1024x768", ")",
                  "-metric", "RMSE", "-compare", "-format", "%[distortion]", "info:"},
                 {});
    return result.exitCode == 0 && !result.out.empty() ? std::stod(result.out) : 1.0;
}

// The picture the desktop service last showed, as its log names it.
std::string lastShownPicture(const std::string& log) {
    const std::size_t at = log.rfind("] show \"");
    if (at == std::string::npos) return "";
    const std::size_t open = at + 7;
    return log.substr(open + 1, log.find('"', open + 1) - open - 1);
}

TEST(RunScriptTest, WithADisplayTheConfiguratorOpensAndCtrlCEndsEverything) {
    XServer x(XServer::Layout::OneLargeMonitor);
    ASSERT_TRUE(x.running());
    TempFolder home;
    auto run = startRun(home, x.display());
    ScriptEnder ender{*run};
    const std::string printed =
        outputUntil(*run, "run: content server at", std::chrono::seconds(60));
    EXPECT_NE(
        printed.find("run: demo player app in " + home / "data/RirUzuzezUrizi/screensaver/webapp"),
        std::string::npos)
        << printed << readFile(home / "run.err");
    EXPECT_NE(printed.find("run: installed in " + home / "out/install"), std::string::npos);
    EXPECT_TRUE(fs::exists(home / "data/RirUzuzezUrizi/screensaver/webapp/index.html"));

    // The configurator, 1280 x 800 and centred, showing the demo page.
    const std::vector<WindowRect> centred{{320, 140, 1280, 800}};
    ASSERT_TRUE(eventually([&] { return windowsInSight() == centred; }, std::chrono::seconds(60)))
        << readFile(home / "run.err")
        << readFile(home / "data/RirUzuzezUrizi/Logs/Quillora-Configurator.log")
        << readFile(home / "data/RirUzuzezUrizi/Logs/cef-configurator.log");
    const auto started = descendantsOf(run->pid());
    ASSERT_GE(started.size(), 3u);  // content server, Quillora, Chromium

    ::kill(run->pid(), SIGINT);
    EXPECT_EQ(run->waitForExit(std::chrono::seconds(60)), 130);
    EXPECT_TRUE(eventually(
        [&] {
            return std::none_of(started.begin(), started.end(),
                                [](int pid) { return processRuns(pid); });
        },
        std::chrono::seconds(30)));
    EXPECT_TRUE(windowsInSight().empty());
}

TEST(RunScriptTest, WithoutADisplayItTakesTheTourAndLeavesScreenshots) {
    TempFolder home;
    auto run = startRun(home, std::nullopt);
    ScriptEnder ender{*run};
    const std::string printed = outputUntil(*run, "run: screenshots in", std::chrono::seconds(240));
    EXPECT_EQ(run->waitForExit(std::chrono::seconds(30)), 0)
        << printed << readFile(home / "run.err");
    EXPECT_NE(printed.find("run: X display"), std::string::npos) << printed;
    EXPECT_NE(printed.find("run: screenshots in " + home / "out/configurator.png, " +
                           home / "out/player.png and " + home / "out/desktop.png"),
              std::string::npos)
        << printed;

    // Both monitors, and a picture on them rather than one flat colour.
    for (const char* name : {"configurator.png", "player.png", "desktop.png"}) {
        SCOPED_TRACE(name);
        const std::string shape = pictureShape(home / (std::string("out/") + name));
        ASSERT_TRUE(shape.starts_with("2048x768 ")) << shape;
        EXPECT_GT(std::stoi(shape.substr(9)), 16) << shape;
    }
    // The tour chose art for both playlists.
    EXPECT_TRUE(fs::exists(home / "data/RirUzuzezUrizi/screensaver/webapp/playlist.js"));

    // The desktop shows the first turn of the tour's wallpaper slideshow,
    // filling each monitor, with nothing over it: the pixels are the
    // picture's, not a window's (another of the tour's pictures is more
    // than 0.3 away).
    const std::string desktopLog = readFile(home / "data/RirUzuzezUrizi/Logs/quillora-desktop.log");
    const std::string shown = lastShownPicture(desktopLog);
    ASSERT_EQ(fs::path(shown).parent_path(), home / "data/RirUzuzezUrizi/wallpapers") << desktopLog;
    const std::string art =
        QUILLORA_SOURCE_DIR "/demo/site/v2/latest/art/" + fs::path(shown).filename().string();
    ASSERT_TRUE(fs::exists(art)) << shown;
    for (const int left : {0, 1024}) {
        SCOPED_TRACE(left);
        EXPECT_LT(distanceFromFilled(home / "out/desktop.png", left, art), 0.1);
    }
    // The desktop service ended with the script's X server.
    EXPECT_TRUE(eventually([&] {
        return processesWithRuntimeFolder(kDesktopProgramName, home / "run").empty();
    })) << desktopLog;
}

}  // namespace
}  // namespace quillora::testing
