// Events that threads wait on, one or several at a time: the stand-in for
// CreateEventW, SetEvent, ResetEvent and WaitForMultipleObjects with
// bWaitAll FALSE. A manual-reset event stays signalled until reset and
// releases every waiter; an auto-reset event releases one waiter and is
// reset by that release, as Windows does it.
//
// Whoever creates an event owns it; it must outlive every wait on it. Any
// thread may set, reset or wait on any event.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>

#include "platform/win32_error.h"

namespace quillora::platform {

class WaitableEvent {
  public:
    enum class ResetMode { Manual, Automatic };

    // Not signalled unless `signalled`. An event that could not be made (no
    // descriptors left) is not valid: waits on it fail, set and reset do
    // nothing, as with the null handle CreateEventW answers then.
    explicit WaitableEvent(ResetMode mode, bool signalled = false);
    ~WaitableEvent();
    WaitableEvent(const WaitableEvent&) = delete;
    WaitableEvent& operator=(const WaitableEvent&) = delete;

    bool isValid() const;
    ResetMode resetMode() const { return mode_; }

    // SetEvent: signalled until reset (manual) or until one waiter is
    // released (automatic). Setting a signalled event changes nothing.
    void set();
    // ResetEvent: not signalled.
    void reset();

    struct Core;  // the POSIX side; see waitable_event_posix.h

  private:
    friend Core& coreOf(const WaitableEvent& event);

    ResetMode mode_;
    std::shared_ptr<Core> core_;
};

// What ended a wait: one event signalled (the lowest index when several
// were), the timeout, or a failure with its Windows error number.
struct WaitResult {
    enum class Outcome { Signalled, TimedOut, Failed };
    Outcome outcome = Outcome::Failed;
    std::size_t index = 0;             // of the signalled event
    Win32Error error = kErrorSuccess;  // when Failed
};

// The most events one wait takes (MAXIMUM_WAIT_OBJECTS).
inline constexpr std::size_t kMaxWaitEvents = 64;

// WaitForMultipleObjects(bWaitAll FALSE): blocks until one of `events` is
// signalled (an auto-reset one is reset by the release), or `timeout` passes
// (none: wait for ever; zero: only look). Fails with kErrorInvalidParameter
// for no events or more than kMaxWaitEvents, kErrorInvalidHandle for an
// invalid event, and with the error of a change notification that can no
// longer be watched (platform/registry.h).
WaitResult waitForAny(std::span<WaitableEvent* const> events,
                      std::optional<std::chrono::milliseconds> timeout = std::nullopt);
WaitResult waitForAny(std::initializer_list<WaitableEvent*> events,
                      std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// A descriptor that a wait watches beside its events: a connection (an X
// server's, a message bus's) whose input ends the wait.
struct WaitInput {
    int descriptor = -1;
    // Also ends the wait when it can be written: a connection that has
    // output queued that the peer was not ready for.
    bool writable = false;
};

// MsgWaitForMultipleObjects for connections that are descriptors: as
// waitForAny, and also ends, Signalled with index events.size() + i, when
// `inputs[i]` has something to read, was hung up, or (when asked) can be
// written; the lowest such i. `events` may be empty here. Only what the
// kernel holds counts: a caller whose library buffers input (Xlib, sd-bus)
// takes the buffered part before it waits. kErrorInvalidHandle for a
// negative descriptor.
WaitResult waitForAnyOrInputs(std::span<WaitableEvent* const> events,
                              std::span<const WaitInput> inputs,
                              std::optional<std::chrono::milliseconds> timeout = std::nullopt);
// The same for one readable descriptor.
WaitResult waitForAnyOrInput(std::span<WaitableEvent* const> events, int input,
                             std::optional<std::chrono::milliseconds> timeout = std::nullopt);

}  // namespace quillora::platform
