#include "common/rotating_log_sink.h"

#include <spdlog/sinks/base_sink-inl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/log_text.h"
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
    : path_(std::move(path)), maxBytes_(maxBytes), rotateAt_(maxBytes), file_(privateFiles()) {
    file_.open(path_, false);
    currentBytes_ = file_.size();
}

void RotatingLogSink::sink_it_(const spdlog::details::log_msg& message) {
    spdlog::memory_buf_t line;
    formatter_->format(message, line);
    if (currentBytes_ + line.size() > rotateAt_) {
        file_.flush();
        std::string why;
        if (file_.size() == 0 || rotate(why)) {
            currentBytes_ = 0;
            rotateAt_ = maxBytes_;
        } else {
            writeRotationFailure(message, why);
            rotateAt_ = currentBytes_ + maxBytes_;
        }
    }
    file_.write(line);
    currentBytes_ += line.size();
}

void RotatingLogSink::flush_() { file_.flush(); }

// The file is renamed while it is still open, so a failed rename leaves it
// open and appended to as before: no line is lost.
bool RotatingLogSink::rotate(std::string& why) {
    const std::string older = path_ + ".1";
    std::remove(older.c_str());  // a copy that stays in the way fails the rename below
    if (std::rename(path_.c_str(), older.c_str()) != 0) {
        why = std::strerror(errno);
        return false;
    }
    file_.open(path_, true);
    return true;
}

// Said in the log itself, where whoever wonders why it grew will look.
void RotatingLogSink::writeRotationFailure(const spdlog::details::log_msg& message,
                                           const std::string& why) {
    const std::string text = "the log file could not be moved to " + logText(path_ + ".1") + " (" +
                             why + "); it grows in place and is moved after another " +
                             std::to_string(maxBytes_) + " bytes";
    const spdlog::details::log_msg notice(message.logger_name, spdlog::level::warn, text);
    spdlog::memory_buf_t line;
    formatter_->format(notice, line);
    file_.write(line);
    currentBytes_ += line.size();
}

}  // namespace quillora
