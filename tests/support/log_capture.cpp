/*
 * Sends the "app" logger into an in-memory string while the object lives. The constructor builds a
 * thread-safe ostream sink that writes only the message text, lines() flushes the logger and
 * splits what it holds at newlines, and the destructor unregisters the logger.
 */
#include "tests/support/log_capture.h"

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace quillora::testing {

LogCapture::LogCapture() : stream_(std::make_shared<std::ostringstream>()) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(*stream_, true);
    sink->set_pattern("%v");
    logger_ = std::make_shared<spdlog::logger>("app", sink);
    logger_->set_level(spdlog::level::trace);
    // Any "app" logger already registered is dropped first, since spdlog's register_logger throws
    // when the name is taken.
    spdlog::drop("app");
    spdlog::register_logger(logger_);
}

LogCapture::~LogCapture() { spdlog::drop("app"); }

std::vector<std::string> LogCapture::lines() const {
    logger_->flush();
    std::vector<std::string> result;
    std::istringstream text(stream_->str());
    for (std::string line; std::getline(text, line);) result.push_back(line);
    return result;
}

bool LogCapture::contains(const std::string& line) const {
    const auto all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
}

}  // namespace quillora::testing
