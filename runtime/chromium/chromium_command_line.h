// The command line Chromium is started with, from the runtime's settings and
// the switches the application added. Pure; any thread.
#pragma once

#include "runtime/command_line.h"
#include "runtime/settings.h"

#include <string>
#include <vector>

namespace quillora::runtime {

inline constexpr const char* kLauncherUrl = "data:text/html,<title>quillora-launcher</title>";
// How the launcher's X window is known: its WM_CLASS instance name (which
// Chromium makes of an app window's address, for the pop-ups it opens too),
// its title and its size.
inline constexpr const char* kLauncherWindowClass = "quillora-launcher";
inline constexpr const char* kLauncherTitle = "quillora-launcher";
inline constexpr int kLauncherWidth = 200;
inline constexpr int kLauncherHeight = 200;

struct ChromiumLaunch {
    std::string program;      // $QUILLORA_CHROMIUM or /usr/bin/chromium
    std::string userDataDir;  // the cache folder
    bool runningAsRoot = false;
    // A GPU to draw with (hasRenderNode); without one Chromium composites in
    // software and loads no GL driver.
    bool gpu = true;
};

// `added` holds the switches of OnBeforeCommandLineProcessing (its
// arguments, if any, are not passed: Chromium would open them as pages).
std::vector<std::string> chromiumArguments(const ChromiumLaunch& launch, const Settings& settings,
                                           const CommandLine& added);

// The Chromium program: $QUILLORA_CHROMIUM when set, else /usr/bin/chromium.
std::string chromiumProgram();

}  // namespace quillora::runtime
