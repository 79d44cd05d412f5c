// Starting the programs' threads. A new thread has no alternate signal stack
// (the one the crash reporter sets up belongs to the thread that armed it),
// so a thread that overflowed its stack would die without a report: the
// handler has nowhere to run. Every thread of the programs is therefore
// started through startThread, which gives it an alternate stack of its own
// for as long as its body runs.
//
// No shared state; any thread. Each AlternateSignalStack belongs to the
// thread that made it and must be destroyed on that thread.
#pragma once

#include <cstddef>
#include <thread>
#include <utility>

namespace quillora::platform {

// Gives the calling thread an alternate signal stack until it is destroyed;
// a thread that already has one keeps it. Without memory for it the thread
// runs on without one.
class AlternateSignalStack {
  public:
    // Enough for the crash reporter's handler and the callback's log line,
    // also in the sanitizer builds, whose frames are several times larger.
    static constexpr std::size_t kSize = 256 * 1024;

    AlternateSignalStack();
    ~AlternateSignalStack();
    AlternateSignalStack(const AlternateSignalStack&) = delete;
    AlternateSignalStack& operator=(const AlternateSignalStack&) = delete;

    // True when this object installed the stack the thread now uses.
    bool installed() const { return mapping_ != nullptr; }

  private:
    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
};

// std::thread(body), with the new thread's alternate signal stack made
// before `body` runs and freed after it returns.
template <typename Body>
std::thread startThread(Body&& body) {
    return std::thread([body = std::forward<Body>(body)]() mutable {
        const AlternateSignalStack stack;
        body();
    });
}

}  // namespace quillora::platform
