// WakeSignal: ends a rotation thread's wait early. Made for each rotation
// thread before that thread starts, so a stop that arrives while the thread
// is starting is never lost.
//
// Shared (std::shared_ptr) by the WallpaperRotator, which sets it from the
// settings watcher thread, and by the rotation thread, which waits on it and
// sets it when it ends itself. It owns its lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quillora::assistant {

class WakeSignal {
  public:
    void set() {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        changed_.notify_all();
    }

    // Waits until set or until `deadline` on the system clock has passed.
    void waitUntil(std::chrono::system_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        changed_.wait_until(lock, deadline, [this] { return woken_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool woken_ = false;
};

}  // namespace quillora::assistant
