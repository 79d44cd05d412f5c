/*
 * Tests chromiumArguments. It builds Chromium's argv from a launch description (executable, cache
 * folder, whether running as root, and GPU), the Settings, and the application's own command line.
 * Most checks look for whole switches present or absent, plus the executable first and an
 * --app=data: page last. Feature switches get their own test because they are merged rather than
 * passed through.
 */
#include "runtime/chromium/chromium_command_line.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillora::runtime {
namespace {

// Exact element match, so the same switch with another value does not count.
bool has(const std::vector<std::string>& argv, const std::string& element) {
    return std::find(argv.begin(), argv.end(), element) != argv.end();
}

TEST(ChromiumCommandLineTest, SettingsBecomeChromiumSwitches) {
    struct Case {
        const char* name;
        bool root;
        bool gpu;
        Settings settings;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    Settings logging;
    logging.log_file = "/logs/cef.log";
    logging.log_severity = LOGSEVERITY_VERBOSE;
    logging.remote_debugging_port = 9222;
    const std::vector<Case> cases{
        {"defaults, not root",
         false,
         true,
         {},
         {"--user-data-dir=/cache", "--remote-debugging-pipe=cbor", "--no-first-run",
          "--ozone-platform=x11"},
         {"--no-sandbox", "--enable-logging", "--remote-debugging-port=9222", "--disable-gpu"}},
        {"root needs the sandbox off", true, true, {}, {"--no-sandbox"}, {}},
        {"no GPU: no GPU process", false, false, {}, {"--disable-gpu"}, {}},
        {"log file, verbose, debugging port",
         false,
         true,
         logging,
         {"--enable-logging", "--log-file=/logs/cef.log", "--v=1", "--remote-debugging-port=9222",
          "--remote-debugging-address=127.0.0.1"},
         {"--no-sandbox"}},
    };
    // "chromium" fills the program-name slot. The switch should reach Chromium; the bare argument
    // /s should not.
    CommandLine added({"chromium", "--disable-extensions", "/s"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto argv =
            chromiumArguments({"/usr/bin/chromium", "/cache", c.root, c.gpu}, c.settings, added);
        EXPECT_EQ(argv.front(), "/usr/bin/chromium");
        for (const auto& element : c.present) EXPECT_TRUE(has(argv, element)) << element;
        for (const auto& element : c.absent) EXPECT_FALSE(has(argv, element)) << element;
        EXPECT_TRUE(has(argv, "--disable-extensions"));
        EXPECT_FALSE(has(argv, "/s"));  // an argument would be opened as a page
        EXPECT_EQ(argv.back().rfind("--app=data:", 0), 0u);
    }
}

// Chromium reads only the last --enable-features, so the application's
// features must reach it joined to the runtime's own, in one switch; other
// feature switches pass as they are.
TEST(ChromiumCommandLineTest, FeaturesTheApplicationEnablesJoinTheRuntimes) {
    struct Case {
        const char* name;
        std::vector<std::string> added;
        std::string enabled;
    };
    const std::vector<Case> cases{
        {"none added", {}, "NetworkServiceInProcess2"},
        {"one", {"--enable-features=A"}, "NetworkServiceInProcess2,A"},
        {"twice, beside a disabled list",
         {"--enable-features=A", "--disable-features=B", "--enable-features=C,D"},
         "NetworkServiceInProcess2,A,C,D"},
        {"an empty list adds nothing", {"--enable-features="}, "NetworkServiceInProcess2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> addedArgv{"chromium"};
        addedArgv.insert(addedArgv.end(), c.added.begin(), c.added.end());
        const auto argv =
            chromiumArguments({"/usr/bin/chromium", "/cache", false}, {}, CommandLine(addedArgv));
        std::vector<std::string> enabled;
        for (const auto& element : argv) {
            // substr(18) drops the 18 characters of "--enable-features=", keeping only the list.
            if (element.starts_with("--enable-features=")) enabled.push_back(element.substr(18));
        }
        // There must be exactly one merged switch: the runtime's NetworkServiceInProcess2 first,
        // then the added lists in order, with no stray comma from an empty list.
        ASSERT_EQ(enabled.size(), 1u);
        EXPECT_EQ(enabled[0], c.enabled);
        for (const auto& element : c.added) {
            // Only disable switches are checked as passed verbatim; the enable switches were
            // folded into the merged one.
            if (element.starts_with("--disable-features")) {
                EXPECT_TRUE(has(argv, element)) << element;
            }
        }
        EXPECT_EQ(argv.back().rfind("--app=data:", 0), 0u);
    }
}

}  // namespace
}  // namespace quillora::runtime
