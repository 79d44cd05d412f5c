// A bus connection served on a thread of its own, for the stand-ins of the
// desktop's services (a login manager, a notification server) that must
// answer while the test's thread waits in a call of the code under test.
//
// Made and destroyed on the test's main thread. The connection belongs to
// the thread: everything done with it goes through run(), which may be
// called from any thread but the bus thread itself. Callbacks registered
// through it run on the bus thread.
#pragma once

#include <systemd/sd-bus.h>

#include <deque>
#include <functional>
#include <string>
#include <thread>

#include "platform/thread_annotations.h"
#include "platform/unique_fd.h"

namespace quillora::testing {

class BusThread {
  public:
    // Connects to the bus at `address` (a dbus-daemon's address).
    explicit BusThread(const std::string& address);
    ~BusThread();
    BusThread(const BusThread&) = delete;
    BusThread& operator=(const BusThread&) = delete;

    bool connected() const { return thread_.joinable(); }
    // Runs `work` with the connection on the bus thread and waits for it.
    void run(const std::function<void(sd_bus*)>& work);

  private:
    void serve();

    platform::Mutex mutex_;
    std::deque<std::function<void()>> queue_ GUARDED_BY(mutex_);
    bool stopping_ GUARDED_BY(mutex_) = false;
    platform::UniqueFd wake_;
    sd_bus* bus_ = nullptr;  // the thread's once it started
    std::thread thread_;
};

// The session bus's address in this process's environment (the case's own
// bus under SESSION_BUS), empty when there is none.
std::string sessionBusAddress();

}  // namespace quillora::testing
