// Quillora's logs: the application log (spdlog logger "app" on a rotating
// file) and the browser runtime's log file, one pair per run mode in the
// folder RirUzuzezUrizi/Logs of the local application data folder; the event
// log; and the report shown when logging cannot start.
//
// initLogging runs on the main thread before any other thread of the program
// exists. The path functions keep no state and may run on any thread (the
// crash reporter calls them from its handler).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "browser/core/launch_options.h"
#include "common/app_log.h"
#include "common/error_code.h"

namespace quillora {

inline constexpr std::size_t kAppLogMaxBytes = 5'242'880;

// Brings up the logger "app" for the run mode and verbosity of `options`:
// level and flush level info, or trace with verbose. On failure it shows the
// folder-access box, writes "Log initialization failed: " + the cause to the
// event log and returns false. After one success further calls do nothing
// and return true.
bool initLogging(const LaunchOptions& options = launchOptions());

// The application log ("Quillora-Configurator.log", "Quillora-Player.log")
// and the runtime log ("cef-configurator.log", "cef-screensaver.log").
[[nodiscard]] ErrorCode applicationLogPath(std::string& out,
                                           RunMode mode = launchOptions().runMode);
[[nodiscard]] ErrorCode runtimeLogPath(std::string& out, RunMode mode = launchOptions().runMode);

// Moves the runtime log to ".1" and ".1" to ".2", dropping the old ".2"; the
// first failing step ends it with its code.
[[nodiscard]] ErrorCode rotateRuntimeLogs(RunMode mode = launchOptions().runMode);

// The runtime log files that exist: the log, then ".1", then ".2".
std::vector<std::string> runtimeLogFiles(RunMode mode = launchOptions().runMode);

// One event-log entry under the source "Quillora"; a level without an entry
// type, or a log that cannot be reached, writes the text to standard error.
void writeEventLog(LogLevel level, std::string_view text);

}  // namespace quillora
