/*
 * Starts the application logger once and derives the log paths. logFile joins the run mode's file
 * name to the log folder. initLogging keeps a static mutex and flag, so a call after a success
 * returns at once; a failed start shows a box, writes an event-log entry and leaves the flag
 * unset, so a later call tries again. rotateRuntimeLogs and runtimeLogFiles share three names: the
 * log, ".1" and ".2".
 */
#include "browser/core/logging.h"

#include <cstdio>
#include <optional>

#include "common/data_folder.h"
#include "common/files.h"
#include "common/rotating_log_sink.h"
#include "platform/event_log.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/thread_annotations.h"
#include "resources/browser_strings.h"

namespace quillora {
namespace {

constexpr std::string_view kEventSource = "Quillora";
constexpr std::string_view kFailurePrefix = "Log initialization failed: ";

// Any level not listed here has no event type, which sends writeEventLog's text to standard error.
std::optional<platform::EventType> eventTypeOf(LogLevel level) {
    switch (level) {
        case LogLevel::Trace:
        case LogLevel::Debug:
        case LogLevel::Info:
            return platform::EventType::Information;
        case LogLevel::Warning:
            return platform::EventType::Warning;
        case LogLevel::Error:
        case LogLevel::Critical:
            return platform::EventType::Error;
        default:
            return std::nullopt;
    }
}

ErrorCode logFile(std::string& out, std::string_view name) {
    std::string folder;
    if (const ErrorCode code = logFolder(folder); code != ErrorCode::kSuccess) return code;
    out = folder + std::string(name);
    return ErrorCode::kSuccess;
}

// Steps that can fail give the cause's text; std::nullopt means success.
std::optional<std::string> startAppLogger(const LaunchOptions& options) {
    std::string path;
    if (applicationLogPath(path, options.runMode) != ErrorCode::kSuccess) {
        return std::string(kFailurePrefix) + "Unable to get log directory";
    }
    try {
        auto sink = std::make_shared<RotatingLogSink>(path, kAppLogMaxBytes);
        // spdlog's register_logger throws when the name is already taken, so an earlier "app"
        // logger is dropped first.
        spdlog::drop(kAppLoggerName);
        spdlog::register_logger(std::make_shared<spdlog::logger>(kAppLoggerName, std::move(sink)));
    } catch (const std::exception& failure) {
        // The exception's text comes back without the prefix. reportLoggingFailure adds it for the
        // event log but not for the box.
        return std::string(failure.what());
    }
    const auto level = options.verbose ? spdlog::level::trace : spdlog::level::info;
    spdlog::set_level(level);
    // The flush level equals the log level, so every line that is written is also flushed.
    spdlog::get(kAppLoggerName)->flush_on(level);
    return std::nullopt;
}

void reportLoggingFailure(const std::string& cause) {
    std::string localAppData;
    if (localAppDataPath(localAppData) != ErrorCode::kSuccess) localAppData = "<AppData Directory>";
    const std::string text = browserString(text_id::kFolderAccessBefore) + localAppData +
                             browserString(text_id::kFolderAccessAfter) + "\n\n" + cause;
    platform::showMessageBox(browserString(text_id::kProgramName), text,
                             platform::MessageBoxIcon::Error);
    writeEventLog(LogLevel::Error, std::string(kFailurePrefix) + cause);
}

}  // namespace

bool initLogging(const LaunchOptions& options) {
    static platform::Mutex mutex;
    static bool started GUARDED_BY(mutex) = false;
    platform::MutexLock lock(mutex);
    // The flag is checked under the lock, so concurrent first calls start the logger only once.
    if (started) return true;
    if (auto failure = startAppLogger(options)) {
        reportLoggingFailure(*failure);
        return false;
    }
    started = true;
    return true;
}

ErrorCode applicationLogPath(std::string& out, RunMode mode) {
    return logFile(
        out, mode == RunMode::Screensaver ? "Quillora-Player.log" : "Quillora-Configurator.log");
}

ErrorCode runtimeLogPath(std::string& out, RunMode mode) {
    return logFile(out,
                   mode == RunMode::Screensaver ? "cef-screensaver.log" : "cef-configurator.log");
}

ErrorCode rotateRuntimeLogs(RunMode mode) {
    std::string file;
    if (const ErrorCode code = runtimeLogPath(file, mode); code != ErrorCode::kSuccess) return code;
    // The rotation runs oldest first, so no rename meets an existing target. With the log, ".1"
    // and ".2" present, ".2" is deleted, ".1" becomes ".2" and the log becomes ".1".
    if (fileExists(file + ".2")) {
        if (const ErrorCode code = deleteFile(file + ".2"); code != ErrorCode::kSuccess)
            return code;
    }
    if (fileExists(file + ".1")) {
        if (const ErrorCode code = renameFile(file + ".1", file + ".2");
            code != ErrorCode::kSuccess) {
            return code;
        }
    }
    return fileExists(file) ? renameFile(file, file + ".1") : ErrorCode::kSuccess;
}

std::vector<std::string> runtimeLogFiles(RunMode mode) {
    std::vector<std::string> files;
    std::string file;
    if (runtimeLogPath(file, mode) != ErrorCode::kSuccess) return files;
    for (const std::string& candidate : {file, file + ".1", file + ".2"}) {
        if (fileExists(candidate)) files.push_back(candidate);
    }
    return files;
}

void writeEventLog(LogLevel level, std::string_view text) {
    if (level == LogLevel::Off) return;
    const auto type = eventTypeOf(level);
    // A failed report also falls back to standard error, so the text is not lost.
    if (type && platform::reportEvent(kEventSource, *type, text)) return;
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

}  // namespace quillora
