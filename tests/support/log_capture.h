// Captures what the program writes to the application log ("app") while the
// object lives: it registers the logger with a sink of its own and drops it
// again at the end.
//
// Made on the test's main thread; the sink is thread-safe, so workers may log
// meanwhile.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace spdlog {
class logger;
}

namespace quillora::testing {

class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines written so far, without level or time.
    std::vector<std::string> lines() const;
    bool contains(const std::string& line) const;

  private:
    std::shared_ptr<std::ostringstream> stream_;
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace quillora::testing
