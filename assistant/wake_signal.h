// WakeSignal: tells one rotation thread to stop, and ends its wait early.
// Made for each rotation thread before that thread starts, so a stop that
// arrives while the thread is starting is never lost.
//
// Shared (std::shared_ptr) by the WallpaperRotation, which sets it from the
// settings watcher thread, and by the rotation thread, which waits on it,
// asks whether it is set and sets it when it ends itself. It owns its lock.
#pragma once

#include <chrono>
#include <condition_variable>

#include "platform/thread_annotations.h"

namespace quillora::assistant {

class WakeSignal {
  public:
    void set() EXCLUDES(mutex_) {
        {
            platform::MutexLock lock(mutex_);
            woken_ = true;
        }
        changed_.notify_all();
    }

    bool isSet() const EXCLUDES(mutex_) {
        platform::MutexLock lock(mutex_);
        return woken_;
    }

    // Waits until set or until `deadline` on the system clock has passed.
    void waitUntil(std::chrono::system_clock::time_point deadline) EXCLUDES(mutex_) {
        platform::MutexLock lock(mutex_);
        changed_.wait_until(lock.unique(), deadline, [this] {
            mutex_.assertHeld();
            return woken_;
        });
    }

  private:
    mutable platform::Mutex mutex_;
    std::condition_variable changed_;
    bool woken_ GUARDED_BY(mutex_) = false;
};

}  // namespace quillora::assistant
