/*
 * Checks that the application gives Chromium the same three switches whatever the launch
 * arguments. It also checks that each child process it launches gets a run mode as its last
 * argument, taken from those arguments: "/c" when none is given, and "/S" lowered to "/s". The app
 * also serves as its own browser process handler.
 */
#include "browser/hosting/browser_app.h"

#include <gtest/gtest.h>

#include "runtime/threads.h"

namespace quillora {
namespace {

TEST(BrowserAppTest, ChromiumGetsTheThreeSwitchesAndChildrenTheRunMode) {
    runtime::RuntimeThreads threads;  // the runtime asks on its UI thread
    struct Case {
        std::vector<std::string> argv;
        std::string childArgument;
    };
    const Case cases[] = {
        {{"Quillora"}, "/c"},
        {{"Quillora", "/c"}, "/c"},
        {{"Quillora", "/s"}, "/s"},
        {{"Quillora", "/S", "--verbose"}, "/s"},
    };
    for (const Case& c : cases) {
        // Each case is named in failure output by its last argument, so the one-element argv is
        // traced as the program name.
        SCOPED_TRACE(c.argv.back());
        BrowserApp app(LaunchOptions::fromArguments(c.argv), nullptr);
        runtime::CommandLine chromium({"chromium"});
        app.OnBeforeCommandLineProcessing("", chromium);
        EXPECT_EQ(chromium.argv(),
                  (std::vector<std::string>{"chromium", "--disable-extensions",
                                            "--allow-running-insecure-content",
                                            "--disable-background-timer-throttling"}));
        runtime::CommandLine child({"Quillora", "--type=renderer"});
        app.OnBeforeChildProcessLaunch(child);
        EXPECT_EQ(child.argv().back(), c.childArgument);
        EXPECT_EQ(app.GetBrowserProcessHandler(), &app);
    }
}

}  // namespace
}  // namespace quillora
