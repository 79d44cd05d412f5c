// A queue of tasks for the threads that run them and the threads that post
// to them: the runtime's UI, IO and RENDERER loops, the runtime's task
// threads and the worker pools of the local hosts. Immediate tasks run in
// posting order, delayed ones by due time (posting order among equal times).
//
// Two ways to run it: take() blocks until a task is due (threads that only
// run tasks, one or several on the same queue); takeDue() with wakeEvent()
// and timeUntilNext() serves a loop that also waits for other things (the
// event is signalled while tasks may be due).
//
// Any thread may post. The queue owns its lock and hands out nothing it
// guards. Whoever runs the threads owns the queue (often through a
// shared_ptr, so that late posters holding a weak reference find it stopped
// instead of gone).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/thread_annotations.h"
#include "platform/waitable_event.h"

namespace quillora {

using Task = std::function<void()>;
using Clock = std::chrono::steady_clock;

class TaskQueue {
  public:
    TaskQueue() = default;
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Queues `task` to run no earlier than `delay` from now and wakes a
    // runner; false (and the task dropped) once stop() was called.
    bool post(Task task, std::chrono::milliseconds delay = std::chrono::milliseconds(0));

    // Waits for the first task to be due and removes it. After stop() the
    // remaining tasks are handed out at once; then every call answers
    // std::nullopt without waiting.
    std::optional<Task> take();

    // Removes every task that is due at `now` (all of them once stopped), in
    // the order they must run.
    std::vector<Task> takeDue(Clock::time_point now);
    // How long a loop may sleep before the next task is due; std::nullopt
    // when no task is waiting.
    std::optional<std::chrono::milliseconds> timeUntilNext(Clock::time_point now) const;
    // Signalled while tasks may be due (manual reset); reset by takeDue.
    platform::WaitableEvent& wakeEvent() { return wake_; }

    // Refuses further posts and wakes every runner.
    void stop();

  private:
    void wake();

    // By due time, then posting order.
    using Key = std::pair<Clock::time_point, std::uint64_t>;

    mutable platform::Mutex lock_;
    std::condition_variable wakeUp_;
    std::map<Key, Task> tasks_ GUARDED_BY(lock_);
    std::uint64_t nextSequence_ GUARDED_BY(lock_) = 0;
    bool stopped_ GUARDED_BY(lock_) = false;
    platform::WaitableEvent wake_{platform::WaitableEvent::ResetMode::Manual};
};

}  // namespace quillora
