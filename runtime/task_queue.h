// A queue of tasks to run on one thread, immediate ones in posting order and
// delayed ones by due time (posting order among equal times). Waking the
// consuming thread goes through an eventfd so that its loop can wait on the
// queue and on file descriptors at once.
//
// Any thread may post; one thread (the loop that owns the queue) takes tasks.
// The queue owns its lock and hands out no reference to what it guards.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace quillora::runtime {

using Task = std::function<void()>;
using Clock = std::chrono::steady_clock;

class TaskQueue {
public:
    TaskQueue();
    ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Queues `task` to run no earlier than `delay` from now. False once the
    // queue is closed (the task is dropped).
    bool post(Task task, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // Takes every task that is due at `now`, in the order they must run.
    std::vector<Task> takeDue(Clock::time_point now);
    // How long the consumer may sleep before the next delayed task is due;
    // std::nullopt when no task is waiting.
    std::optional<std::chrono::milliseconds> timeUntilNext(Clock::time_point now) const;
    // Refuses later posts and drops the waiting tasks.
    void close();

    // Readable while tasks may be due; drained by takeDue.
    int wakeFd() const { return wakeFd_; }

private:
    struct Entry {
        Clock::time_point due;
        std::uint64_t sequence;
        Task task;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t nextSequence_ = 0;
    bool closed_ = false;
    int wakeFd_ = -1;
};

}  // namespace quillora::runtime
