/*
 * Finds a program on PATH and runs one wallpaper setter to its end. The child is started, its end
 * event is waited on for at most the given time, and its exit status becomes an ErrorCode, with
 * one warning for each way it fails.
 */
#include "desktop/back_ends/wallpaper_command.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "common/app_log.h"
#include "platform/child_process.h"
#include "platform/waitable_event.h"

namespace quillora::desktop {

bool programOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string file = std::string(folders.substr(0, colon)) + "/" + program;
        // An empty entry, as from "a::b" or a leading colon, is skipped rather than read as the
        // current folder.
        if (!folders.substr(0, colon).empty() && ::access(file.c_str(), X_OK) == 0) return true;
        // The last entry has no colon after it: for "/bin:/usr/bin", /bin is checked, "/bin:"
        // dropped, then /usr/bin is checked and the loop stops here.
        if (colon == std::string_view::npos) break;
        folders.remove_prefix(colon + 1);
    }
    return false;
}

ErrorCode runWallpaperCommand(const std::string& program, const std::vector<std::string>& arguments,
                              std::chrono::milliseconds time) {
    std::unique_ptr<platform::ChildProcess> child;
    if (const platform::Win32Error error = platform::ChildProcess::start(program, arguments, child);
        error != platform::kErrorSuccess) {
        appLog(LogLevel::Warning, "{} could not be started (error {})", program,
               platform::toNumber(error));
        return ErrorCode::kFailure;
    }
    const platform::WaitResult waited = platform::waitForAny({&child->ended()}, time);
    if (waited.outcome != platform::WaitResult::Outcome::Signalled) {
        // The child goes with `child`, which asks it to end.
        appLog(LogLevel::Warning, "{} did not end within {} s", program,
               std::chrono::duration_cast<std::chrono::seconds>(time).count());
        return ErrorCode::kFailure;
    }
    const std::optional<int> status = child->exitCode();
    // An optional compared with 0 is true only when it holds 0, so a missing exit code also fails
    // and is logged as -1.
    if (status == 0) return ErrorCode::kSuccess;
    appLog(LogLevel::Warning, "{} refused the wallpaper (exit status {})", program,
           status.value_or(-1));
    return ErrorCode::kFailure;
}

}  // namespace quillora::desktop
