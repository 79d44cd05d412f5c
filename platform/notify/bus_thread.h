// A thread that owns one session-bus connection and everything done on it:
// work posted from any thread runs there in order, between turns in which
// the bus's messages are handled. It sleeps until work is posted, the bus
// has something to read or write, or a pending call reaches its timeout, so
// at rest it does not wake at all.
//
// Owned by the notification area's bus users (the StatusNotifierItem, the
// desktop notifications) as their last member, so that it stops before the
// rest of them goes. post and runAndWait: any thread but its own; the
// connection (bus()) and what runs on it: its own thread only.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <thread>

#include "platform/thread_annotations.h"
#include "platform/unique_fd.h"

namespace quillora::platform::notify {

class BusThread {
  public:
    // A call the other side does not answer in this time is as good as none.
    static constexpr std::uint64_t kCallTimeoutUs = 2'000'000;

    // `afterEachTurn` runs on the thread once each turn's messages are
    // handled (it may be empty).
    explicit BusThread(std::function<void(sd_bus*)> afterEachTurn = {});
    // Runs what was posted, then closes the connection.
    ~BusThread();
    BusThread(const BusThread&) = delete;
    BusThread& operator=(const BusThread&) = delete;

    void post(std::function<void()> work);
    void runAndWait(const std::function<void()>& work);
    // Null without a session bus.
    sd_bus* bus() const { return bus_; }

  private:
    void serve();
    void waitForWork() const;

    const std::function<void(sd_bus*)> afterEachTurn_;
    sd_bus* bus_ = nullptr;
    UniqueFd wake_;
    platform::Mutex mutex_;
    std::deque<std::function<void()>> queue_ GUARDED_BY(mutex_);
    bool stopping_ GUARDED_BY(mutex_) = false;
    std::thread thread_;  // last: started once the rest is made
};

}  // namespace quillora::platform::notify
