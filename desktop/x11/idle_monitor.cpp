#include "desktop/x11/idle_monitor.h"

#include <X11/Xlib.h>
#include <X11/extensions/sync.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace quillora::desktop {
namespace {

XSyncValue syncValue(std::int64_t value) {
    XSyncValue out;
    XSyncIntsToValue(&out, static_cast<unsigned int>(value & 0xFFFFFFFF),
                     static_cast<int>(value >> 32));
    return out;
}

std::int64_t fromSyncValue(const XSyncValue& value) {
    return static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(XSyncValueHigh32(value))) << 32) |
        XSyncValueLow32(value));
}

// The IDLETIME system counter; 0 when the server has none.
XSyncCounter findIdleCounter(Display* display) {
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
    XSyncCounter found = 0;
    for (int i = 0; i < count && found == 0; ++i) {
        if (std::strcmp(counters[i].name, "IDLETIME") == 0) found = counters[i].counter;
    }
    if (counters != nullptr) XSyncFreeSystemCounterList(counters);
    return found;
}

}  // namespace

std::unique_ptr<IdleMonitor> IdleMonitor::create(XConnection& connection,
                                                 std::function<void(Report)> report,
                                                 std::string& whyNot) {
    Display* display = connection.display();
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (connection.gone() || !XSyncQueryExtension(display, &eventBase, &errorBase) ||
        !XSyncInitialize(display, &major, &minor)) {
        whyNot = "the X server has no SYNC extension";
        return nullptr;
    }
    XSyncCounter counter = findIdleCounter(display);
    if (counter == 0) {
        whyNot = "the X server's SYNC extension has no IDLETIME counter";
        return nullptr;
    }
    return std::unique_ptr<IdleMonitor>(
        new IdleMonitor(connection, std::move(report), counter, eventBase + XSyncAlarmNotify));
}

IdleMonitor::IdleMonitor(XConnection& connection, std::function<void(Report)> report,
                         unsigned long counter, int alarmEvent)
    : connection_(connection),
      report_(std::move(report)),
      counter_(counter),
      alarmEvent_(alarmEvent) {
    connection_.setEventHandler(alarmEvent_, [this](const XEvent& event) { alarmFired(event); });
}

IdleMonitor::~IdleMonitor() {
    connection_.setEventHandler(alarmEvent_, nullptr);
    disarm();
}

void IdleMonitor::watchIdle(std::optional<std::chrono::milliseconds> timeout) {
    disarm();
    if (!timeout) return;
    idleTimeout_ = *timeout;
    // A comparison, not a transition: it holds as long as the idle time is
    // at or past the timeout, so the server fires at once when it already
    // is, and no input between a reading and the arming can be missed.
    arm(XSyncPositiveComparison, timeout->count(), Report::Idle);
}

void IdleMonitor::watchActivity() {
    disarm();
    // Input brings the idle time below what it is now. A transition, not a
    // comparison: the server may compare a value of the counter it has not
    // brought up to date, and a comparison would then fire with no input;
    // a transition fires only when the counter moves. Right after an input
    // (zero) the transition below one millisecond catches the next one.
    const std::int64_t before = idleTime().count();
    arm(XSyncNegativeTransition, std::max<std::int64_t>(before, 1), Report::Active);
    // Input between the reading and the arming moved no counter the alarm
    // saw: it shows as an idle time below the one read. The alarm is then
    // changed into one that holds at once, so Active still comes from the
    // next takeEvents() and never from within this call.
    if (idleTime().count() < before) fireNow();
}

std::chrono::milliseconds IdleMonitor::idleTime() const {
    XSyncValue value;
    if (connection_.gone() || !XSyncQueryCounter(connection_.display(), counter_, &value)) {
        return std::chrono::milliseconds(0);
    }
    return std::chrono::milliseconds(fromSyncValue(value));
}

void IdleMonitor::simulateActivity() {
    if (connection_.gone()) return;
    // The server takes a reset of its screen saver as input: its idle time,
    // the counter included, starts again from zero.
    XResetScreenSaver(connection_.display());
    XFlush(connection_.display());
    // But the reset moves the counter without waking the alarms that wait
    // for it to fall, so a watch for activity is told here.
    if (alarm_ != 0 && watched_ == Report::Active) fireNow();
}

void IdleMonitor::arm(int test, std::int64_t value, Report report) {
    if (connection_.gone()) return;
    XSyncAlarmAttributes attributes{};
    attributes.trigger.counter = counter_;
    attributes.trigger.value_type = XSyncAbsolute;
    attributes.trigger.wait_value = syncValue(value);
    attributes.trigger.test_type = static_cast<XSyncTestType>(test);
    // Zero delta: the alarm goes inactive once fired instead of firing again.
    attributes.delta = syncValue(0);
    attributes.events = True;
    alarm_ = XSyncCreateAlarm(connection_.display(),
                              XSyncCACounter | XSyncCAValueType | XSyncCAValue | XSyncCATestType |
                                  XSyncCADelta | XSyncCAEvents,
                              &attributes);
    watched_ = report;
    XFlush(connection_.display());
}

void IdleMonitor::fireNow() {
    if (connection_.gone() || alarm_ == 0) return;
    XSyncAlarmAttributes attributes{};
    attributes.trigger.wait_value = syncValue(0);
    attributes.trigger.test_type = XSyncPositiveComparison;
    XSyncChangeAlarm(connection_.display(), alarm_, XSyncCAValue | XSyncCATestType, &attributes);
    XFlush(connection_.display());
}

void IdleMonitor::disarm() {
    if (alarm_ == 0) return;
    if (!connection_.gone()) {
        XSyncDestroyAlarm(connection_.display(), alarm_);
        XFlush(connection_.display());
    }
    alarm_ = 0;
}

void IdleMonitor::alarmFired(const XEvent& event) {
    const auto& notify = reinterpret_cast<const XSyncAlarmNotifyEvent&>(event);
    if (alarm_ == 0 || notify.alarm != alarm_) return;  // a replaced watch
    Report report = watched_;
    if (report == Report::Idle && idleTime() < idleTimeout_) {
        // The server compared a value it had not brought up to date since
        // the last input: not idle yet. A transition waits for the counter
        // to reach the timeout from below, so a value that stays stale
        // cannot fire it over and over; one reached while it was armed is
        // caught by the reading after.
        disarm();
        arm(XSyncPositiveTransition, idleTimeout_.count(), Report::Idle);
        if (idleTime() >= idleTimeout_) fireNow();
        return;
    }
    disarm();
    report_(report);
}

}  // namespace quillora::desktop
