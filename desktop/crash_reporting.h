// Crash reporting of quillora-desktop, as the other programs have it: the
// reporter armed at start, whose reports go below the data folder in
// "CrashReports" and carry the service's log, and a terminate handler that
// logs what an uncaught exception says (a failed allocation above all) before
// the abort that files the report.
//
// setUpCrashReporting runs on the main thread before any other thread exists;
// a process-wide owner keeps the reporter until exit. The terminate handler
// runs on whichever thread called std::terminate.
#pragma once

#include <exception>
#include <string>

namespace quillora::desktop {

// The application name reports are filed under.
inline constexpr const char* kCrashApplication = "Quillora Desktop";

// Arms the reporter and installs the terminate handler.
void setUpCrashReporting();

// The log line std::terminate leaves: what `exception` says, or that none was
// in flight. The exception's text is outside text, escaped and bounded.
std::string terminateText(const std::exception_ptr& exception);

}  // namespace quillora::desktop
