/*
 * Runs one sd-bus connection on a worker thread. The constructor connects and starts serve().
 * run() queues a closure, pokes an eventfd and blocks until the closure has run. serve() loops: it
 * drains the queue, processes the bus, then polls both the eventfd and the bus descriptor.
 */
#include "tests/desktop/bus/bus_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <future>

namespace quillora::testing {

BusThread::BusThread(const std::string& address) : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (sd_bus_new(&bus_) < 0) return;
    if (sd_bus_set_address(bus_, address.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0 ||
        sd_bus_start(bus_) < 0) {
        // sd_bus_flush_close_unref returns null, so bus_ is cleared and, with no thread started,
        // connected() stays false.
        bus_ = sd_bus_flush_close_unref(bus_);
        return;
    }
    thread_ = std::thread([this] { serve(); });
}

BusThread::~BusThread() {
    if (thread_.joinable()) {
        {
            platform::MutexLock lock(mutex_);
            stopping_ = true;
        }
        const std::uint64_t one = 1;
        (void)::write(wake_.get(), &one, sizeof one);
        thread_.join();
    }
    sd_bus_flush_close_unref(bus_);
}

void BusThread::run(const std::function<void(sd_bus*)>& work) {
    if (!thread_.joinable()) return;
    std::promise<void> done;
    {
        platform::MutexLock lock(mutex_);
        // Capturing work and done by reference holds because run() waits on done before returning.
        queue_.push_back([&] {
            work(bus_);
            // Flushed so the replies and signals that work queued are sent before the caller
            // resumes.
            sd_bus_flush(bus_);
            done.set_value();
        });
    }
    const std::uint64_t one = 1;
    (void)::write(wake_.get(), &one, sizeof one);
    done.get_future().wait();
}

void BusThread::serve() {
    for (;;) {
        std::deque<std::function<void()>> work;
        {
            platform::MutexLock lock(mutex_);
            if (stopping_) return;
            // Swapped out so the work runs without the mutex held, letting run() enqueue
            // meanwhile.
            work.swap(queue_);
        }
        for (const auto& item : work) item();
        while (sd_bus_process(bus_, nullptr) > 0) {
        }
        pollfd fds[2] = {{wake_.get(), POLLIN, 0},
                         {sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0}};
        ::poll(fds, 2, -1);
        std::uint64_t count = 0;
        // Reading resets the eventfd counter to zero, so the next poll blocks again.
        if (fds[0].revents != 0) (void)::read(wake_.get(), &count, sizeof count);
    }
}

std::string sessionBusAddress() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address != nullptr ? address : "";
}

}  // namespace quillora::testing
