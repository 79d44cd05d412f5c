/*
 * Checks how the launch arguments choose the runtime's cache folder, log file, debugging port and
 * log level under XDG_DATA_HOME. It also checks how each run shifts the previous log down to
 * numbered copies. The single-instance tests pass in fixed process parents, window lists and
 * callbacks, which record their calls in order. That way both the answer and the sequence of steps
 * are checked: find a window, bring it forward, ask about an update question, show the box.
 */
#include "browser/start_up.h"

#include <gtest/gtest.h>

#include "browser/single_instance.h"
#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

using testing::TempFolder;

// XDG_DATA_HOME points at a temporary folder, so the cache and log paths land under
// data/RirUzuzezUrizi and nothing outside it is touched.
class RuntimeSettingsTest : public ::testing::Test {
  protected:
    TempFolder data;
    testing::ScopedEnv dataHome{"XDG_DATA_HOME", data.path()};
    std::string logs() const { return data / "RirUzuzezUrizi/Logs/"; }
};

// "/s" chooses the player cache and the screensaver log. "--remote-debugger" opens port 9222, and
// "--verbose" raises severity to verbose. The trace uses the last argument to tell the rows apart.
TEST_F(RuntimeSettingsTest, EachRunModeHasItsOwnCacheAndLogAndTheSwitchesTurnOnDebugging) {
    struct Case {
        std::vector<std::string> argv;
        std::string cache, log;
        int port;
        runtime::LogSeverity severity;
    };
    const Case cases[] = {
        {{"Quillora"}, "cefCache", "cef-configurator.log", 0, runtime::LOGSEVERITY_DEFAULT},
        {{"Quillora", "/s"},
         "cefCachePlayer",
         "cef-screensaver.log",
         0,
         runtime::LOGSEVERITY_DEFAULT},
        {{"Quillora", "--remote-debugger", "--verbose"},
         "cefCache",
         "cef-configurator.log",
         9222,
         runtime::LOGSEVERITY_VERBOSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.back());
        const runtime::Settings settings = runtimeSettings(LaunchOptions::fromArguments(c.argv));
        EXPECT_EQ(settings.cache_path, data / ("RirUzuzezUrizi/" + c.cache));
        EXPECT_EQ(settings.log_file, logs() + c.log);
        EXPECT_EQ(settings.remote_debugging_port, c.port);
        EXPECT_EQ(settings.log_severity, c.severity);
    }
}

// Each runtimeSettings call moves the current log to .1 and .1 to .2 before the run writes anew.
// After four runs the log holds "fourth", .1 holds "third" and .2 holds "second".
TEST_F(RuntimeSettingsTest, TheRuntimeLogsMoveDownOneCopyPerRun) {
    const auto options = LaunchOptions::fromArguments({"Quillora"});
    for (const char* run : {"first", "second", "third", "fourth"}) {
        (void)runtimeSettings(options);
        testing::writeFile(logs() + "cef-configurator.log", run);
    }
    EXPECT_EQ(testing::readFile(logs() + "cef-configurator.log"), "fourth");
    EXPECT_EQ(testing::readFile(logs() + "cef-configurator.log.1"), "third");
    EXPECT_EQ(testing::readFile(logs() + "cef-configurator.log.2"), "second");
}

// Chromium (a child of the program) draws the windows; a window counts when
// it is on the screen and its process is the other instance or one it started.
TEST(SingleInstanceTest, TheOtherInstancesFirstVisibleWindowIsFound) {
    // 100: the other instance; 200 its Chromium; 300 a renderer; 400 unrelated.
    const auto parentOf = [](int pid) {
        // Process 1 is the parent of every top-level process, and an unknown pid gives -1, which
        // ends the walk up the tree.
        switch (pid) {
            case 200:
                return 100;
            case 300:
                return 200;
            case 100:
                return 1;
            case 400:
                return 1;
            default:
                return -1;
        }
    };
    using W = platform::TopLevelWindow;
    struct Case {
        const char* name;
        std::vector<W> windows;
        std::optional<std::uint64_t> found;
    };
    // Each window is {id, pid, visible}. A window counts when it is visible and its pid is 100 or
    // a descendant of it, e.g. 300 → 200 → 100. The first match in list order wins, and pid 0
    // never matches.
    const Case cases[] = {
        {"its Chromium's window", {{1, 400, true}, {2, 200, true}}, 2},
        {"its own window", {{3, 100, true}}, 3},
        {"a grandchild's window", {{4, 300, true}}, 4},
        {"the first of several, in stacking order", {{5, 200, true}, {6, 200, true}}, 5},
        {"hidden windows do not count", {{7, 200, false}, {8, 200, true}}, 8},
        {"windows of other programs", {{9, 400, true}}, std::nullopt},
        {"windows naming no process", {{10, 0, true}}, std::nullopt},
        {"no windows", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findVisibleWindowOf(100, c.windows, parentOf), c.found);
    }
}

// The box says "already running" to a user who sees neither a window nor
// an update question of it; a window that did not come forward is still on
// the screen.
TEST(SingleInstanceTest, TheBoxShowsOnlyWhenTheOtherInstanceHasNoWindowAndNoQuestion) {
    struct Case {
        const char* name;
        int other;
        std::vector<platform::TopLevelWindow> windows;
        bool forwardWorks;
        bool questionOpen;
        bool runs;
        std::vector<std::string> calls;
    };
    // With no other instance (-1) nothing is called. When a visible window exists it is brought
    // forward, and even a failed forward stops there. Otherwise the update question is checked,
    // and the box shows only when no question is open.
    const Case cases[] = {
        {"no other instance", -1, {{1, 100, true}}, true, true, false, {}},
        {"its window comes forward", 100, {{1, 100, true}}, true, true, true, {"forward 1"}},
        {"its window would not come forward",
         100,
         {{1, 100, true}},
         false,
         false,
         true,
         {"forward 1"}},
        {"it has no window", 100, {{1, 400, true}}, true, false, true, {"question", "box"}},
        {"its window is hidden", 100, {{1, 100, false}}, true, false, true, {"question", "box"}},
        {"it waits only for its update question", 100, {}, true, true, true, {"question"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        // The callbacks give the other instance's pid, the window list, the parent of a pid, a
        // forward action, the question check and the box. Here every parent is 1, so only windows
        // of pid 100 itself match.
        const InstanceSystem system{
            [&] { return c.other; },
            [&] { return c.windows; },
            [](int) { return 1; },
            [&](std::uint64_t id) {
                calls.push_back("forward " + std::to_string(id));
                return c.forwardWorks;
            },
            [&] {
                calls.push_back("question");
                return c.questionOpen;
            },
            [&] { calls.push_back("box"); },
        };
        EXPECT_EQ(anotherInstanceRuns(system), c.runs);
        EXPECT_EQ(calls, c.calls);
    }
}

}  // namespace
}  // namespace quillora
