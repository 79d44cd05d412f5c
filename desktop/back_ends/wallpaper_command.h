// Running a desktop's own wallpaper setter (a file manager that draws the
// desktop, asked on its command line) and waiting for its answer. The
// program is started without a shell, its arguments as a list, so a
// picture's name reaches it as one argument whatever it holds.
//
// Called on the service's main thread, which it blocks until the program
// ends or the time is up: the setters hand the request to their running
// desktop and end within a second.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "common/error_code.h"

namespace quillora::desktop {

// Long enough for a setter that starts its toolkit on a loaded machine;
// short enough that a hung one never stalls the service for long.
inline constexpr std::chrono::seconds kWallpaperCommandTime{10};

// Whether `program` names an executable file in a folder of PATH.
bool programOnPath(const std::string& program);

// Runs `program` (looked up on PATH when it has no '/') with `arguments`.
// kSuccess when it ended with status 0; kFailure after one log line when it
// could not start, ended otherwise or ran past `time` (it is then asked to
// end).
[[nodiscard]] ErrorCode runWallpaperCommand(const std::string& program,
                                            const std::vector<std::string>& arguments,
                                            std::chrono::milliseconds time = kWallpaperCommandTime);

}  // namespace quillora::desktop
