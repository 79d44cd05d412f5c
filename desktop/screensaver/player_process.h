// The screensaver's player as the duty runs it: the program in a process
// group of its own (platform::ChildProcess), which counts as running while
// anything of that group runs. A launcher that starts the real player and
// exits is still the player until what it started ends; a program that
// leaves the group (a new session of its own) is no longer counted.
//
// Asked to end, the group gets SIGTERM, and SIGKILL once kStopGrace passed
// without its end, so a player that ignores SIGTERM cannot keep the screen.
// Neither blocks: the kill is a deadline in the service's wait.
//
// The program's end is an event in the wait (its pidfd); once only the rest
// of its group runs, nothing tells when that ends, so the group is looked at
// every kGroupCheckInterval until it is gone.
//
// Made, called and destroyed on the service's thread; the duty owns it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "desktop/service/duty.h"
#include "platform/child_process.h"
#include "platform/win32_error.h"

namespace quillora::desktop {

// How long a player asked to end may take before it is killed (tests
// shorten the real wait: common/real_wait.h).
inline constexpr std::chrono::seconds kStopGrace{3};
// How often a group whose program ended is looked at.
inline constexpr std::chrono::milliseconds kGroupCheckInterval{250};

class PlayerProcess {
  public:
    // Starts `program` with "/s" in a process group of its own; the
    // Windows error of a failed start (kErrorFileNotFound ...), `out` set
    // only on success.
    static platform::Win32Error start(const std::string& program,
                                      std::unique_ptr<PlayerProcess>& out);
    // Ends what still runs of the group: SIGTERM, and SIGKILL after at most
    // kStopGrace. It blocks for that long at most; only the service's end,
    // when nothing else waits, destroys a player that runs.
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // Asks the group to end now; it is killed if it still runs after
    // kStopGrace.
    void stop();

    // Before each wait: the program's end, or the next look at its group,
    // and the kill's deadline.
    void addWaits(Waits& waits);

    // After each wait: the program's exit code (as ChildProcess::exitCode)
    // once nothing of its group runs; nullopt while anything does. Kills
    // the group once its deadline passed.
    std::optional<int> takeEnd();

    // The program ended while what it started runs on.
    bool programEnded() const { return programEnded_; }

  private:
    using Clock = std::chrono::steady_clock;

    explicit PlayerProcess(std::unique_ptr<platform::ChildProcess> child);

    std::unique_ptr<platform::ChildProcess> child_;
    std::optional<Clock::time_point> killAt_;
    bool killed_ = false;
    bool programEnded_ = false;
};

}  // namespace quillora::desktop
