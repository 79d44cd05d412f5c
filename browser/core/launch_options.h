// The command line of Quillora, read once into one read-only record.
//
// launchOptions() is built during static initialisation, before main, from
// the process's own command line, and never changes afterwards: every thread
// reads it without locking.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

enum class RunMode : std::int32_t {
    Configurator = 0,  // one window with the configurator page (the default)
    Screensaver = 1,   // one full-screen player window per monitor, ended by input
};

// "Configurator" or "Screensaver", as the start-up log line prints it.
std::string_view runModeName(RunMode mode);

// The text that marks a link of the program's URL scheme.
inline constexpr std::string_view kUrlSchemeText = "x-com-orvanegames-qorscreensaver:";

struct LaunchOptions {
    bool remoteDebugging = false;             // switch remote-debugger
    bool verbose = false;                     // switch verbose
    std::string startUrl;                     // the remote start page, always
    std::string launchedFromUrl;              // first non-switch argument holding the scheme text
    std::string source;                       // value of switch src
    RunMode runMode = RunMode::Configurator;  // arguments "/c" and "/s", last wins
    bool crashTest = false;                   // switch crash

    // Builds the record from an argument vector, program path first.
    static LaunchOptions fromArguments(std::vector<std::string> argv);
};

// The process-wide record, built before main from /proc/self/cmdline.
const LaunchOptions& launchOptions();

}  // namespace quillora
