// The life of a Quillora process: crash reporting armed first, a second
// configurator refused, logging, the runtime settings, the runtime started
// with the browser side's and the render side's application objects and its
// message loop run until the browser client ends it, the runtime shut down.
// A configurator's start also lays the assistant's session start entry for
// the user, once (browser/core/assistant_autostart.h).
// The process ends with code 0 once it ran, 1 when it cannot start (no X
// display, no Chromium, no writable data folder). The command line is read by
// launchOptions(), not from main's arguments.
//
// Runs on the main thread, which becomes the runtime's UI thread.
#pragma once

#include "browser/core/launch_options.h"
#include "runtime/settings.h"

namespace quillora {

// The whole run; the process's exit code.
int runQuillora();

// The runtime's settings for a run: the cache folder of the run mode, the
// runtime log (the older copies rotated first; a failure is a warning line),
// verbose runtime logging with the verbose switch, the debugging port 9222
// with the remote-debugger switch.
runtime::Settings runtimeSettings(const LaunchOptions& options);

}  // namespace quillora
