/*
 * Starts the IO and RENDERER threads, each running its EventLoop, and publishes the set through a
 * global pointer that the free posting functions read; a thread-local id tells CurrentlyOn which
 * loop the caller runs.
 */
#include "runtime/threads.h"

#include <atomic>
#include <future>

#include "platform/thread_start.h"

namespace quillora::runtime {
namespace {

std::atomic<RuntimeThreads*> current{nullptr};
thread_local int currentThread = -1;

}  // namespace

RuntimeThreads::RuntimeThreads() {
    currentThread = TID_UI;
    auto start = [this](ThreadId id) {
        return platform::startThread([this, id] {
            currentThread = id;
            loops_[id].run();
            currentThread = -1;
        });
    };
    io_ = start(TID_IO);
    renderer_ = start(TID_RENDERER);
    // Published last, so posts made before both threads start are refused.
    current = this;
}

RuntimeThreads::~RuntimeThreads() {
    // Cleared first, so posts made during shutdown fail instead of reaching loops being stopped.
    current = nullptr;
    for (ThreadId id : {TID_IO, TID_RENDERER}) loops_[id].quit();
    io_.join();
    renderer_.join();
    for (auto& loop : loops_) loop.close();
    currentThread = -1;
}

void RuntimeThreads::runAndWait(ThreadId thread, Task task) {
    std::promise<void> done;
    auto finished = done.get_future();
    // Capturing by reference holds because the call waits for the task; when posting fails it
    // returns without running it.
    if (!loops_[thread].post([&] {
            task();
            done.set_value();
        })) {
        return;
    }
    finished.wait();
}

bool PostTask(ThreadId thread, Task task) { return PostDelayedTask(thread, std::move(task), 0); }

bool PostDelayedTask(ThreadId thread, Task task, std::int64_t delayMs) {
    RuntimeThreads* threads = current;
    if (threads == nullptr) return false;
    return threads->loop(thread).post(std::move(task), std::chrono::milliseconds(delayMs));
}

bool CurrentlyOn(ThreadId thread) { return currentThread == thread; }

}  // namespace quillora::runtime
