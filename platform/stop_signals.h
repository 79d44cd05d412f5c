// The signals that ask a program to end (SIGTERM from the session or a
// service manager, SIGHUP when the session's terminal goes, SIGINT at a
// terminal's Ctrl+C), taken as a descriptor that the program's one wait
// watches beside everything else, so that the program ends through its own
// loop and its destructors put back what it changed.
//
// The signals are blocked in the thread that opens it, and so in every
// thread it starts afterwards: open it before any thread starts, or a thread
// started earlier takes the signal and the program dies of it. Programs the
// platform starts get an empty signal mask of their own.
//
// Owned by the program's main thread, which alone calls its methods.
#pragma once

#include <memory>
#include <optional>

#include "platform/thread_checker.h"
#include "platform/win32_error.h"

namespace quillora::platform {

class StopSignals {
  public:
    // Blocks the signals and opens their descriptor; on failure nothing is
    // blocked and `out` stays empty.
    [[nodiscard]] static Win32Error open(std::unique_ptr<StopSignals>& out);
    // Closes the descriptor; the signals stay blocked, so one that comes
    // while the program tidies up does not cut that short.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Readable once a signal is pending.
    int descriptor() const { return descriptor_; }
    // The number of a signal that came, taking it; nullopt when none did.
    // Never blocks.
    std::optional<int> take();

  private:
    explicit StopSignals(int descriptor) : descriptor_(descriptor) {}

    const int descriptor_;
    ThreadChecker thread_;
};

}  // namespace quillora::platform
