// The application log's file sink: appends to the log file and, before a line
// would make it larger than the limit, moves the file to name + ".1"
// (replacing the older copy) and starts an empty one. spdlog's own rotating
// sink would name the copy "name.1.log"; the log keeps the suffix on the
// whole file name. Log files are made private to the user (mode 0600).
//
// A move that fails (something in the way of the copy, a folder that does
// not allow it) loses no line: the log grows in place, one line in it says
// why, and the move is tried again after another limit's worth of lines.
//
// spdlog's base_sink owns the mutex (ours, so the analysis sees what it
// guards) and holds it around sink_it_ and flush_: any thread may log through
// it. Owned by the logger it is registered with.
#pragma once

#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>

#include <string>

#include "platform/thread_annotations.h"

namespace quillora {

class RotatingLogSink final : public spdlog::sinks::base_sink<platform::Mutex> {
  public:
    // Opens the file for appending; throws spdlog::spdlog_ex when it cannot.
    RotatingLogSink(std::string path, std::size_t maxBytes);

  protected:
    void sink_it_(const spdlog::details::log_msg& message) override REQUIRES(mutex_);
    void flush_() override REQUIRES(mutex_);

  private:
    // Moves the file aside and opens a new one; false with the reason when
    // the file could not be moved, and then it stays open as it was.
    bool rotate(std::string& why) REQUIRES(mutex_);
    void writeRotationFailure(const spdlog::details::log_msg& message, const std::string& why)
        REQUIRES(mutex_);

    const std::string path_;
    const std::size_t maxBytes_;
    std::size_t currentBytes_ GUARDED_BY(mutex_) = 0;
    // The size past which a rotation is tried: the limit, or after a failed
    // rotation the size then plus the limit.
    std::size_t rotateAt_ GUARDED_BY(mutex_);
    spdlog::details::file_helper file_ GUARDED_BY(mutex_);
};

}  // namespace quillora
