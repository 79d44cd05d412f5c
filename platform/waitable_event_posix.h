// The POSIX side of WaitableEvent, for the platform's own POSIX code and for
// the runtime's loops, which wait on descriptors beside events (where Windows
// code would call MsgWaitForMultipleObjects). Code above them waits with
// waitForAny and never sees a descriptor.
//
// Each event is an eventfd, readable while the event is signalled. Something
// other than set() may signal it through an EventSource: the registry's
// change notification is one.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/waitable_event.h"

namespace quillora::platform {

// Decides, when a waiter asks, whether its event is now signalled. Owned by
// the event it is attached to (and, while they look, by the waiters); any
// waiting thread may call it, several at once.
class EventSource {
  public:
    enum class Outcome { Nothing, Signal, Failed };

    virtual ~EventSource() = default;
    // Readable when check() may have something new to say.
    virtual int descriptor() const = 0;
    // Takes what the descriptor has queued. Signal once: the event is then
    // set and the source detached. Failed for as long as nothing can signal
    // any more; the wait then fails with failureError().
    virtual Outcome check() = 0;
    virtual Win32Error failureError() const = 0;
};

// Makes `source` the only source of `event`, replacing an earlier one; null
// detaches it. Any thread.
void attachSource(WaitableEvent& event, std::shared_ptr<EventSource> source);

// A descriptor that is readable while `event` is signalled (-1 for an
// invalid event). Polling it does not release an auto-reset event; it is
// meant for manual-reset events without a source.
int pollDescriptor(const WaitableEvent& event);

}  // namespace quillora::platform
