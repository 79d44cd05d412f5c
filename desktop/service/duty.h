// One of the Windows shell's duties that the desktop service performs: what
// the desktop shows, the screensaver. The service's loop owns the waiting;
// a duty says before each wait what it waits for, and is told what
// happened.
//
// Made, called and destroyed on the service's thread; the service borrows
// its duties, which outlive its run().
#pragma once

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/waitable_event.h"

namespace quillora::desktop {

// What the service's next wait ends for, collected from every duty.
struct Waits {
    using Clock = std::chrono::steady_clock;

    std::vector<platform::WaitableEvent*> events;
    std::vector<platform::WaitInput> inputs;
    std::optional<Clock::time_point> deadline;

    // The wait ends by `when` at the latest.
    void until(Clock::time_point when) { deadline = deadline ? std::min(*deadline, when) : when; }
};

class Duty {
  public:
    virtual ~Duty() = default;

    // The user hive keys whose values the duty reads; the service watches
    // them all and calls hiveChanged() when any changes.
    virtual std::vector<std::string_view> watchedKeys() const = 0;
    // At start, and whenever a watched key changed: read the hive and apply.
    // Not called while the hive cannot be read.
    virtual void hiveChanged() = 0;
    // The monitors changed.
    virtual void screenChanged() {}
    // Before each wait: the events, descriptors and deadline of its own.
    virtual void addWaits(Waits& waits) { (void)waits; }
    // After each wait, whatever ended it: look at its own events,
    // descriptors and deadline without blocking, and act.
    virtual void wake() {}
};

}  // namespace quillora::desktop
