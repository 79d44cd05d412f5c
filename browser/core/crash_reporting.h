// Crash reporting of Quillora: the reporter armed as the first step of every
// process of a run, its identity by run mode, and the callback that names the
// log files a report carries.
//
// setUpCrashReporting runs on the main thread before any other thread exists;
// the process-wide owner keeps the reporter until exit. crashCallback runs on
// the crashing thread inside the reporter's handler and only reads immutable
// launch options. The crash-test thread runs on its own and shares no data.
#pragma once

#include <chrono>
#include <cstdint>

#include "browser/core/launch_options.h"

namespace quillora {

inline constexpr const char* kCrashDatabase = "quillora_public_windows";

// The application name reports are filed under.
const char* crashApplicationName(RunMode mode);

// Arms the reporter: identity, flags 0x14 (0x15 for the player), callback,
// and reports written below the data folder in "CrashReports".
void setUpCrashReporting(const LaunchOptions& options = launchOptions());

// Code 80: logs "BugSplat Exception: " + the exception code, attaches the
// runtime logs that exist and the application log path. Always false.
bool crashCallback(std::uint32_t code, void* first, void* second);

// Files a report for a crashed renderer of this run, under the run mode's
// application name and with the same log files; the run goes on. UI thread.
void reportRendererCrash();

// Starts a detached thread that hands the reporter a test fault (an access
// violation of this process) after `delay`.
void startCrashTestThread(std::chrono::milliseconds delay = std::chrono::seconds(10));

}  // namespace quillora
