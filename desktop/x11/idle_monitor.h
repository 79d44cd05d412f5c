// The user's idle time, from the X server's count of the time since the last
// keyboard or pointer input (the SYNC extension's IDLETIME counter), and
// reports when it passes a timeout or falls back at new input. The server
// wakes us with an alarm: nothing here polls or keeps a timer.
//
// Made, used and destroyed on the service's thread, the thread that calls
// the connection's takeEvents(): reports come from within takeEvents(). It
// borrows the connection, which must outlive it; it takes the connection's
// handler for SYNC alarm events while it lives. Destroying it destroys its
// alarm.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/x11/x_connection.h"

namespace quillora::desktop {

class IdleMonitor {
  public:
    enum class Report { Idle, Active };

    // Null with the reason in `whyNot` when the server has no SYNC extension
    // or no IDLETIME counter.
    static std::unique_ptr<IdleMonitor> create(XConnection& connection,
                                               std::function<void(Report)> report,
                                               std::string& whyNot);
    ~IdleMonitor();
    IdleMonitor(const IdleMonitor&) = delete;
    IdleMonitor& operator=(const IdleMonitor&) = delete;

    // Reports Idle once when the user has given no input for `timeout`,
    // counted from the last input, not from this call. When the idle time is
    // already past it, Idle comes from the next takeEvents(), never from
    // within this call. Replaces an earlier watch of either kind; nullopt
    // watches nothing.
    void watchIdle(std::optional<std::chrono::milliseconds> timeout);
    // Reports Active once at the next input (the idle time falling back),
    // from a later takeEvents(). Replaces an earlier watch of either kind.
    void watchActivity();
    // The idle time now; zero when the connection is gone.
    std::chrono::milliseconds idleTime() const;
    // Counts as input: the idle time starts again from zero, and a watch for
    // activity reports Active from the next takeEvents().
    void simulateActivity();

  private:
    IdleMonitor(XConnection& connection, std::function<void(Report)> report, unsigned long counter,
                int alarmEvent);
    void arm(int test, std::int64_t value, Report report);
    void fireNow();
    void disarm();
    void alarmFired(const XEvent& event);

    XConnection& connection_;
    const std::function<void(Report)> report_;
    const unsigned long counter_;  // the IDLETIME counter (an XID)
    const int alarmEvent_;         // the type of XSyncAlarmNotify events
    // The alarm of the current watch; 0 without one. A new watch makes a new
    // alarm, so the events a replaced one still had on the way are told
    // apart and dropped.
    unsigned long alarm_ = 0;
    Report watched_ = Report::Idle;
    std::chrono::milliseconds idleTimeout_{0};
};

}  // namespace quillora::desktop
