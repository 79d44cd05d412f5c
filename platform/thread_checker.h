// Checks, in debug builds, that a method documented for one thread runs
// there. A ThreadChecker binds to the thread that constructs it (or, after
// detach(), to the next thread that asks); DCHECK_ON_THREAD(checker) aborts
// with the file and line when another thread calls. Release builds compile
// the check away.
//
// Owned by the object whose thread rule it checks; called on any thread.
#pragma once

#include <atomic>
#include <cassert>
#include <thread>

namespace quillora::platform {

class ThreadChecker {
  public:
    ThreadChecker() : owner_(std::this_thread::get_id()) {}

    bool calledOnValidThread() const {
        std::thread::id expected{};
        const auto self = std::this_thread::get_id();
        // A detached checker binds to the first thread that asks.
        owner_.compare_exchange_strong(expected, self);
        return expected == std::thread::id{} || expected == self;
    }
    // For objects made on one thread and handed to the thread that uses them.
    void detach() { owner_.store(std::thread::id{}); }

  private:
    mutable std::atomic<std::thread::id> owner_;
};

}  // namespace quillora::platform

#define DCHECK_ON_THREAD(checker) assert((checker).calledOnValidThread())
