/*
 * Tests LaunchOptions::fromArguments, which turns an argument vector into a run mode, a launch
 * URL, a source name, three switches and a start URL. The file also tests the process-wide
 * launchOptions() record and runModeName. A table of argument lists fixes several rules: /s and /c
 * compete and the last one wins, only the first argument may be the URL, and --src= supplies the
 * source. Switches ignore case and accept -, -- or /. After --, a dashed switch is ignored while
 * /s still sets the run mode.
 */
#include "browser/core/launch_options.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

using testing::ScopedEnv;

// The defaults describe a plain start, so each table row lists only what differs from it.
struct Case {
    std::vector<std::string> argv;
    RunMode runMode = RunMode::Configurator;
    std::string launchedFromUrl = {};
    std::string source = {};
    bool remoteDebugging = false, verbose = false, crashTest = false;
};

TEST(LaunchOptionsTest, CommandLineCases) {
    const std::string link = "x-com-orvanegames-qorscreensaver://open?tab=art";
    const Case cases[] = {
        {{"Quillora"}},
        {{}},  // no command line at all
        {{"Quillora", "/S"}, RunMode::Screensaver},
        {{"Quillora", "/s"}, RunMode::Screensaver},
        {{"Quillora", "/s", "/c"}, RunMode::Configurator},  // the last match wins
        {{"Quillora", "/c", "/s"}, RunMode::Screensaver},
        {{"Quillora", "/c:123"}, RunMode::Configurator},
        {{"Quillora", "/p", "1"}, RunMode::Configurator},
        {{"Quillora", "--type=renderer", "/s"}, RunMode::Screensaver},  // a child of a player run
        {{"Quillora", link}, RunMode::Configurator, link},
        {{"Quillora", "before-" + link}, RunMode::Configurator, "before-" + link},
        {{"Quillora", "first", link}, RunMode::Configurator, ""},  // only the first argument counts
        {{"Quillora", "--src"}, RunMode::Configurator, "", ""},
        {{"Quillora", "--src=assistant"}, RunMode::Configurator, "", "assistant"},
        {{"Quillora", "--remote-debugger", "--verbose", "--crash"},
         RunMode::Configurator,
         "",
         "",
         true,
         true,
         true},
        {{"Quillora", "-VERBOSE", "/crash"}, RunMode::Configurator, "", "", false, true, true},
        {{"Quillora", "--", "--verbose", "/s"}, RunMode::Screensaver},  // "--" ends the switches
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& a : c.argv) trace += a + " ";
        SCOPED_TRACE(trace);
        const LaunchOptions options = LaunchOptions::fromArguments(c.argv);
        EXPECT_EQ(options.runMode, c.runMode);
        EXPECT_EQ(options.launchedFromUrl, c.launchedFromUrl);
        EXPECT_EQ(options.source, c.source);
        EXPECT_EQ(options.remoteDebugging, c.remoteDebugging);
        EXPECT_EQ(options.verbose, c.verbose);
        EXPECT_EQ(options.crashTest, c.crashTest);
    }
}

TEST(LaunchOptionsTest, StartUrlIsTheContentServersStartPage) {
    {
        // With the variable unset, the start URL uses the default server.
        ScopedEnv server("QUILLORA_CONTENT_SERVER", std::nullopt);
        EXPECT_EQ(LaunchOptions::fromArguments({"Quillora"}).startUrl,
                  "https://content.quillora.app/v2/latest/index.html");
    }
    // A trailing slash on the origin is dropped before the path is appended; an ftp origin or an
    // empty value falls back to the default server.
    const std::pair<std::string, std::string> cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/v2/latest/index.html"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/v2/latest/index.html"},
        {"ftp://example.invalid", "https://content.quillora.app/v2/latest/index.html"},
        {"", "https://content.quillora.app/v2/latest/index.html"},
    };
    for (const auto& [origin, expected] : cases) {
        SCOPED_TRACE(origin);
        ScopedEnv server("QUILLORA_CONTENT_SERVER", origin);
        EXPECT_EQ(LaunchOptions::fromArguments({"Quillora", "--src=x"}).startUrl, expected);
    }
}

TEST(LaunchOptionsTest, TheProcessRecordComesFromItsOwnCommandLine) {
    // The test runner starts this program without "/s" or the switches.
    EXPECT_EQ(launchOptions().runMode, RunMode::Configurator);
    EXPECT_FALSE(launchOptions().verbose);
    EXPECT_TRUE(launchOptions().startUrl.ends_with("/v2/latest/index.html"));
    // Both calls return the same object, so the record is built once and then reused.
    EXPECT_EQ(&launchOptions(), &launchOptions());
}

TEST(LaunchOptionsTest, RunModeNames) {
    EXPECT_EQ(runModeName(RunMode::Configurator), "Configurator");
    EXPECT_EQ(runModeName(RunMode::Screensaver), "Screensaver");
}

}  // namespace
}  // namespace quillora
