#include "common/rotating_log_sink.h"

#include <spdlog/sinks/base_sink-inl.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_system.h"

namespace quillora {

namespace {

// Every log file is the user's alone (mode 0600), whatever the umask says.
spdlog::file_event_handlers privateFiles() {
    spdlog::file_event_handlers handlers;
    handlers.after_open = [](const spdlog::filename_t& path, std::FILE*) {
        [[maybe_unused]] const auto ignored = platform::makePrivate(path);
    };
    return handlers;
}

}  // namespace

RotatingLogSink::RotatingLogSink(std::string path, std::size_t maxBytes)
    : path_(std::move(path)), maxBytes_(maxBytes), file_(privateFiles()) {
    file_.open(path_, false);
    currentBytes_ = file_.size();
}

void RotatingLogSink::sink_it_(const spdlog::details::log_msg& message) {
    spdlog::memory_buf_t line;
    formatter_->format(message, line);
    std::size_t newBytes = currentBytes_ + line.size();
    if (newBytes > maxBytes_) {
        file_.flush();
        if (file_.size() > 0) {
            rotate();
            newBytes = line.size();
        }
    }
    file_.write(line);
    currentBytes_ = newBytes;
}

void RotatingLogSink::flush_() { file_.flush(); }

// A copy that cannot be replaced leaves the log growing in place rather than
// losing lines; spdlog's error handler reports the failure.
void RotatingLogSink::rotate() {
    file_.close();
    const std::string older = path_ + ".1";
    std::remove(older.c_str());
    const bool moved = std::rename(path_.c_str(), older.c_str()) == 0;
    file_.open(path_, moved);
    if (!moved) {
        throw spdlog::spdlog_ex("rotating_file_sink: failed renaming " + path_ + " to " + older,
                                errno);
    }
}

}  // namespace quillora
