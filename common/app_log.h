// Writing a line to the application log: the spdlog logger "app", looked up
// at every call and skipped when it does not exist (it exists only in the
// browser process once logging is up), with fmt-style "{}" placeholders.
//
// spdlog's registry and sinks are thread-safe: any thread may log.
#pragma once

#include <spdlog/spdlog.h>

#include <utility>

namespace quillora {

inline constexpr const char* kAppLoggerName = "app";

enum class LogLevel : int {
    Off = 0,
    Trace = 1,
    Debug = 2,
    Info = 3,
    Warning = 4,
    Error = 5,
    Critical = 6,
};

// The spdlog level of a LogLevel; a number outside 0 to 6 becomes off.
constexpr spdlog::level::level_enum spdlogLevel(LogLevel level) {
    switch (level) {
        case LogLevel::Trace:
            return spdlog::level::trace;
        case LogLevel::Debug:
            return spdlog::level::debug;
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
        case LogLevel::Critical:
            return spdlog::level::critical;
        default:
            return spdlog::level::off;
    }
}

template <typename... Args>
void appLog(LogLevel level, spdlog::format_string_t<Args...> format, Args&&... args) {
    if (auto logger = spdlog::get(kAppLoggerName)) {
        logger->log(spdlogLevel(level), format, std::forward<Args>(args)...);
    }
}

}  // namespace quillora
