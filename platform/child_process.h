// A started program whose end can be waited on: the stand-in for the process
// handle CreateProcessW answers (WaitForSingleObject on it, then
// GetExitCodeProcess).
//
// Started as startProcess starts programs (platform/process_launch.h): no
// shell, a session of its own, standard input from /dev/null. Unlike those,
// this child is reaped by its owner, through exitCode() or when the object
// goes.
//
// Owned by the thread that started it, which alone calls its methods; any
// thread may wait on ended() while the object lives.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/thread_checker.h"
#include "platform/waitable_event.h"
#include "platform/win32_error.h"

namespace quillora::platform {

class ChildProcess {
  public:
    // argv is `path` followed by `arguments`; a bare name (no '/') is looked
    // up on PATH, as CreateProcessW looks up a command line's program. Answers the Windows error of
    // a failed start (kErrorFileNotFound, kErrorAccessDenied ...), as startProcess does; `out` is
    // set only on success.
    static Win32Error start(const std::string& path, const std::vector<std::string>& arguments,
                            std::unique_ptr<ChildProcess>& out);

    // A child still running is asked to end (terminate()) and reaped by a
    // thread of its own, so the owner never blocks here.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int pid() const { return pid_; }

    // Manual reset; signalled once the program has ended, whether or not it
    // was reaped yet.
    WaitableEvent& ended() { return ended_; }

    // Once the program has ended: its exit status, or 128 plus the signal
    // number when a signal ended it; the first call reaps it. nullopt while
    // it runs.
    std::optional<int> exitCode();

    // Whether anything of its process group runs: the program itself, or
    // what it started in the group and left running when it ended (a
    // launcher that starts the real program and exits). Reaps the program
    // once it ended. While the group has members its id stays the group's,
    // so the group can still be signalled after the program was reaped.
    bool groupRunning();

    // Asks the program and everything it started in its process group to
    // end (SIGTERM). Nothing once the group is gone: its id may be another's.
    void terminate();
    // Ends the program and its process group at once (SIGKILL), as
    // terminate() otherwise: for one that does not end when asked.
    void kill();

    // Lets the program run on when the object goes (a locker that must
    // hold the session after its starter ended): it is reaped in the
    // background when it ends. Only a destructor may follow.
    void release() &&;

  private:
    explicit ChildProcess(pid_t pid);
    void signalGroup(int signal);

    const pid_t pid_;
    WaitableEvent ended_{WaitableEvent::ResetMode::Manual};
    std::optional<int> exitCode_;  // set once reaped
    bool released_ = false;
    ThreadChecker thread_;
};

}  // namespace quillora::platform
