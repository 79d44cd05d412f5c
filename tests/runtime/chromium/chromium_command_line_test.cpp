#include "runtime/chromium/chromium_command_line.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillora::runtime {
namespace {

bool has(const std::vector<std::string>& argv, const std::string& element) {
    return std::find(argv.begin(), argv.end(), element) != argv.end();
}

TEST(ChromiumCommandLineTest, SettingsBecomeChromiumSwitches) {
    struct Case {
        const char* name;
        bool root;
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
         {},
         {"--user-data-dir=/cache", "--remote-debugging-pipe=cbor", "--no-first-run",
          "--ozone-platform=x11"},
         {"--no-sandbox", "--enable-logging", "--remote-debugging-port=9222"}},
        {"root needs the sandbox off", true, {}, {"--no-sandbox"}, {}},
        {"log file, verbose, debugging port",
         false,
         logging,
         {"--enable-logging", "--log-file=/logs/cef.log", "--v=1", "--remote-debugging-port=9222",
          "--remote-debugging-address=127.0.0.1"},
         {"--no-sandbox"}},
    };
    CommandLine added({"chromium", "--disable-extensions", "/s"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto argv =
            chromiumArguments({"/usr/bin/chromium", "/cache", c.root}, c.settings, added);
        EXPECT_EQ(argv.front(), "/usr/bin/chromium");
        for (const auto& element : c.present) EXPECT_TRUE(has(argv, element)) << element;
        for (const auto& element : c.absent) EXPECT_FALSE(has(argv, element)) << element;
        EXPECT_TRUE(has(argv, "--disable-extensions"));
        EXPECT_FALSE(has(argv, "/s"));  // an argument would be opened as a page
        EXPECT_EQ(argv.back().rfind("--app=data:", 0), 0u);
    }
}

}  // namespace
}  // namespace quillora::runtime
