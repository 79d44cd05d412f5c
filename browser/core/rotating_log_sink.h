// The application log's file sink: appends to the log file and, before a line
// would make it larger than the limit, moves the file to name + ".1"
// (replacing the older copy) and starts an empty one. spdlog's own rotating
// sink would name the copy "name.1.log"; the log keeps the suffix on the
// whole file name. Log files are made private to the user (mode 0600).
//
// spdlog's base_sink owns the mutex: any thread may log through it. Owned by
// the logger it is registered with.
#pragma once

#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>

#include <mutex>
#include <string>

namespace quillora {

class RotatingLogSink final : public spdlog::sinks::base_sink<std::mutex> {
  public:
    // Opens the file for appending; throws spdlog::spdlog_ex when it cannot.
    RotatingLogSink(std::string path, std::size_t maxBytes);

  protected:
    void sink_it_(const spdlog::details::log_msg& message) override;
    void flush_() override;

  private:
    void rotate();

    std::string path_;
    std::size_t maxBytes_;
    std::size_t currentBytes_ = 0;
    spdlog::details::file_helper file_;
};

}  // namespace quillora
