/*
 * Runs one worker thread that alternates between posted work and the session bus. Each turn it
 * runs the queued jobs, drains the bus's messages, calls the after-turn hook, then sleeps in poll
 * on the eventfd and the bus. post queues under the mutex and writes the eventfd to wake the
 * thread; the destructor sets the stop flag and posts an empty job.
 */
#include "platform/notify/bus_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>

#include "platform/thread_start.h"

namespace quillora::platform::notify {
namespace {

// Milliseconds until the bus's next call timeout, or -1 when none is due.
int busTimeoutMs(sd_bus* bus) {
    std::uint64_t until = 0;
    if (sd_bus_get_timeout(bus, &until) <= 0 || until == UINT64_MAX) return -1;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUs = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
                                static_cast<std::uint64_t>(now.tv_nsec) / 1'000;
    if (until <= nowUs) return 0;
    // Rounds up, so a deadline 1500 µs away waits 2 ms rather than waking 1 ms early and polling
    // again at once.
    return static_cast<int>((until - nowUs + 999) / 1'000);
}

}  // namespace

BusThread::BusThread(std::function<void(sd_bus*)> afterEachTurn)
    : afterEachTurn_(std::move(afterEachTurn)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (sd_bus_open_user(&bus_) < 0) {
        bus_ = nullptr;
    } else {
        sd_bus_set_method_call_timeout(bus_, kCallTimeoutUs);
    }
    // The thread starts last, after the bus is opened and its call timeout set, so serve only ever
    // sees a finished object.
    thread_ = startThread([this] { serve(); });
}

BusThread::~BusThread() {
    {
        platform::MutexLock lock(mutex_);
        stopping_ = true;
    }
    // The empty job writes the eventfd, so a thread asleep in poll wakes and sees stopping_.
    post([] {});
    thread_.join();
}

void BusThread::post(std::function<void()> work) {
    {
        platform::MutexLock lock(mutex_);
        queue_.push_back(std::move(work));
    }
    const std::uint64_t one = 1;
    (void)::write(wake_.get(), &one, sizeof one);
}

void BusThread::runAndWait(const std::function<void()>& work) {
    // doneMutex, doneSignal and done live on this frame; the wait below keeps them alive until the
    // posted job has set done.
    platform::Mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    post([&] {
        work();
        platform::MutexLock lock(doneMutex);
        done = true;
        doneSignal.notify_all();
    });
    platform::MutexLock lock(doneMutex);
    doneSignal.wait(lock.unique(), [&] { return done; });
}

void BusThread::serve() {
    for (;;) {
        // Swapping the queue out lets the jobs run without the mutex, so they may post more; that
        // work runs next turn.
        std::deque<std::function<void()>> work;
        bool stopping = false;
        {
            platform::MutexLock lock(mutex_);
            work.swap(queue_);
            stopping = stopping_;
        }
        for (const auto& job : work) job();
        if (stopping) break;
        if (bus_ != nullptr) {
            // sd_bus_process returns a positive value while it did work, so this drains every
            // pending message before waiting.
            while (sd_bus_process(bus_, nullptr) > 0) {
            }
            if (afterEachTurn_) afterEachTurn_(bus_);
        }
        waitForWork();
    }
    if (bus_ != nullptr) bus_ = sd_bus_flush_close_unref(bus_);
}

// Until the wake descriptor is written, the connection has something to
// read or write, or a call on it reaches its timeout; the wake count is
// read back, so the next wait sleeps again.
void BusThread::waitForWork() const {
    pollfd fds[2] = {{wake_.get(), POLLIN, 0}, {-1, 0, 0}};
    int timeoutMs = -1;
    if (bus_ != nullptr) {
        fds[1] = pollfd{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0};
        timeoutMs = busTimeoutMs(bus_);
    }
    ::poll(fds, bus_ != nullptr ? 2 : 1, timeoutMs);
    std::uint64_t count = 0;
    if (fds[0].revents != 0) (void)::read(wake_.get(), &count, sizeof count);
}

}  // namespace quillora::platform::notify
