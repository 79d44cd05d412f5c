// A program the test starts and keeps running beside itself: its standard
// input is a pipe the test writes to, its standard output a pipe the test
// reads lines from, its standard error a file the test may read at any time.
// Ended (SIGKILL) when the object goes, unless it already exited, and also
// when the thread that started it ends (so a test killed at its time limit
// leaves nothing running): start it from the test's main thread.
//
// Used on the test's main thread only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillora::testing {

class BackgroundProcess {
  public:
    // Starts `program` (argv[0] is the program itself) with the test's
    // environment changed by `environment` (std::nullopt unsets); standard
    // error goes to `errorFile`.
    BackgroundProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::optional<std::string>>& environment,
                      const std::string& errorFile);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The next line of its standard output, without the line break; nullopt
    // when none comes within `timeout` or the output ended.
    std::optional<std::string> readLine(
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void writeLine(const std::string& line);

    // Its exit code once it exited within `timeout`; -1 when it ended by a
    // signal; nullopt when it still runs.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void kill();

  private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffered_;
    std::optional<int> exitCode_;
};

// Polls `condition` every 10 ms until it holds or `timeout` passes; returns
// its last result. For facts another process makes true at its own pace.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace quillora::testing

#include "tests/support/background_process_inl.h"
