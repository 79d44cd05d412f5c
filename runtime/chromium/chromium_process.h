// Chromium as our child process, with the DevTools pipe on its descriptors
// 3 (it reads) and 4 (it writes).
//
// It cannot outlive us: the child asks the kernel for SIGKILL when our UI
// thread (the thread that started it) ends, and it leads its own process
// group so that ending it ends its helpers too.
//
// Created, used and destroyed on the UI thread (a benchmark's own thread;
// debug builds check the thread that made it); owned by the runtime.
#pragma once

#include "common/error_code.h"
#include "platform/thread_checker.h"

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace quillora::runtime {

class ChromiumProcess {
  public:
    ChromiumProcess() = default;
    ~ChromiumProcess();  // kills what is left
    ChromiumProcess(const ChromiumProcess&) = delete;
    ChromiumProcess& operator=(const ChromiumProcess&) = delete;

    // Starts `argv` (argv[0] is the program). `outputFile`, when not empty,
    // receives its standard output and error (appended); otherwise they are
    // discarded.
    [[nodiscard]] ErrorCode start(const std::vector<std::string>& argv,
                                  const std::string& outputFile);

    // Our end of the pipe: one socket for commands, replies and events.
    int socketFd() const { return socket_; }
    pid_t pid() const { return pid_; }

    // Waits up to `timeout` for the process to end by itself; true when it did.
    bool waitForExit(std::chrono::milliseconds timeout);
    // SIGKILL to the whole process group, then reaps the leader.
    void kill();

  private:
    pid_t pid_ = -1;
    int socket_ = -1;
    bool reaped_ = true;
    platform::ThreadChecker thread_;  // the thread that made it
};

}  // namespace quillora::runtime
