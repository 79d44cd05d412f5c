// Each event is a non-blocking eventfd whose counter is above zero while the
// event is signalled. A manual-reset event is looked at with poll(); an
// auto-reset one is released by reading the counter back to zero, which only
// one of several waiters can do. A wait polls every event's descriptor and
// every source's, asks the sources first, then takes the lowest signalled
// event.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/thread_annotations.h"
#include "platform/unique_fd.h"
#include "platform/waitable_event_posix.h"
#include "platform/win32_error.h"

namespace quillora::platform {

struct WaitableEvent::Core {
    UniqueFd fd;
    Mutex mutex;
    std::shared_ptr<EventSource> source GUARDED_BY(mutex);

    std::shared_ptr<EventSource> currentSource() {
        MutexLock lock(mutex);
        return source;
    }
    // Forgets `done` unless another source replaced it meanwhile.
    void detach(const std::shared_ptr<EventSource>& done) {
        MutexLock lock(mutex);
        if (source == done) source.reset();
    }
};

WaitableEvent::Core& coreOf(const WaitableEvent& event) { return *event.core_; }

namespace {

using Clock = std::chrono::steady_clock;

void signal(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

// Reads the counter back to zero; true when it was above zero.
bool drain(int fd) {
    std::uint64_t count = 0;
    return ::read(fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

bool readable(int fd) {
    pollfd descriptor{fd, POLLIN, 0};
    return ::poll(&descriptor, 1, 0) > 0 && (descriptor.revents & POLLIN) != 0;
}

// Takes the event when it is signalled: an auto-reset event is reset by it.
bool take(const WaitableEvent& event) {
    const int fd = coreOf(event).fd.get();
    return event.resetMode() == WaitableEvent::ResetMode::Automatic ? drain(fd) : readable(fd);
}

WaitResult failed(Win32Error error) { return {WaitResult::Outcome::Failed, 0, error}; }

// What one round of a wait looks at: the sources attached now (held, so a
// source replaced meanwhile stays alive until the round ends) and the
// descriptors to poll.
struct Round {
    std::vector<std::shared_ptr<EventSource>> sources;  // one per event, may be null
    std::vector<pollfd> descriptors;

    explicit Round(std::span<WaitableEvent* const> events) {
        for (WaitableEvent* event : events) {
            WaitableEvent::Core& core = coreOf(*event);
            sources.push_back(core.currentSource());
            descriptors.push_back({core.fd.get(), POLLIN, 0});
            if (sources.back()) descriptors.push_back({sources.back()->descriptor(), POLLIN, 0});
        }
    }

    // Lets each source signal its event; the error of the first source that
    // can no longer signal, else kErrorSuccess.
    Win32Error askSources(std::span<WaitableEvent* const> events) {
        Win32Error error = kErrorSuccess;
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (!sources[i]) continue;
            switch (sources[i]->check()) {
                case EventSource::Outcome::Signal:
                    events[i]->set();
                    coreOf(*events[i]).detach(sources[i]);
                    break;
                case EventSource::Outcome::Failed:
                    if (error == kErrorSuccess) error = sources[i]->failureError();
                    break;
                case EventSource::Outcome::Nothing:
                    break;
            }
        }
        return error;
    }
};

int pollTimeout(std::optional<Clock::time_point> deadline) {
    if (!deadline) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 24 * 3600 * 1000));
}

}  // namespace

WaitableEvent::WaitableEvent(ResetMode mode, bool signalled)
    : mode_(mode), core_(std::make_shared<Core>()) {
    core_->fd.reset(::eventfd(signalled ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK));
}

WaitableEvent::~WaitableEvent() = default;

bool WaitableEvent::isValid() const { return static_cast<bool>(core_->fd); }

void WaitableEvent::set() {
    if (isValid()) signal(core_->fd.get());
}

void WaitableEvent::reset() {
    if (isValid()) (void)drain(core_->fd.get());
}

void attachSource(WaitableEvent& event, std::shared_ptr<EventSource> source) {
    WaitableEvent::Core& core = coreOf(event);
    MutexLock lock(core.mutex);
    core.source = std::move(source);
}

int pollDescriptor(const WaitableEvent& event) { return coreOf(event).fd.get(); }

namespace {

// The wait of every function.
WaitResult waitFor(std::span<WaitableEvent* const> events, std::span<const WaitInput> inputs,
                   std::optional<std::chrono::milliseconds> timeout) {
    for (const WaitableEvent* event : events) {
        if (event == nullptr || !event->isValid()) return failed(kErrorInvalidHandle);
    }
    std::optional<Clock::time_point> deadline;
    if (timeout) deadline = Clock::now() + std::max(*timeout, std::chrono::milliseconds(0));
    for (;;) {
        Round round(events);
        const std::size_t firstInput = round.descriptors.size();
        for (const WaitInput& input : inputs) {
            const short wanted = input.writable ? POLLIN | POLLOUT : POLLIN;
            round.descriptors.push_back({input.descriptor, wanted, 0});
        }
        const Win32Error sourceError = round.askSources(events);
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (take(*events[i])) return {WaitResult::Outcome::Signalled, i, kErrorSuccess};
        }
        if (sourceError != kErrorSuccess) return failed(sourceError);
        const int ready =
            ::poll(round.descriptors.data(), round.descriptors.size(), pollTimeout(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return failed(lastWin32Error());
        if (ready == 0) return {WaitResult::Outcome::TimedOut, 0, kErrorSuccess};
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (round.descriptors[firstInput + i].revents != 0) {
                return {WaitResult::Outcome::Signalled, events.size() + i, kErrorSuccess};
            }
        }
    }
}

}  // namespace

WaitResult waitForAny(std::span<WaitableEvent* const> events,
                      std::optional<std::chrono::milliseconds> timeout) {
    if (events.empty() || events.size() > kMaxWaitEvents) return failed(kErrorInvalidParameter);
    return waitFor(events, {}, timeout);
}

WaitResult waitForAnyOrInputs(std::span<WaitableEvent* const> events,
                              std::span<const WaitInput> inputs,
                              std::optional<std::chrono::milliseconds> timeout) {
    if (events.size() > kMaxWaitEvents) return failed(kErrorInvalidParameter);
    for (const WaitInput& input : inputs) {
        if (input.descriptor < 0) return failed(kErrorInvalidHandle);
    }
    return waitFor(events, inputs, timeout);
}

WaitResult waitForAnyOrInput(std::span<WaitableEvent* const> events, int input,
                             std::optional<std::chrono::milliseconds> timeout) {
    const WaitInput inputs[] = {{input, false}};
    return waitForAnyOrInputs(events, inputs, timeout);
}

WaitResult waitForAny(std::initializer_list<WaitableEvent*> events,
                      std::optional<std::chrono::milliseconds> timeout) {
    return waitForAny(std::span<WaitableEvent* const>(events.begin(), events.size()), timeout);
}

}  // namespace quillora::platform
