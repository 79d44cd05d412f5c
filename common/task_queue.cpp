/*
 * Keeps tasks in a map ordered by due time and posting sequence, all under one lock. post() adds a
 * task and wakes both kinds of runner: the condition variable for take() and the event for loops
 * that use takeDue().
 */
#include "common/task_queue.h"

#include <algorithm>

namespace quillora {

bool TaskQueue::post(Task task, std::chrono::milliseconds delay) {
    {
        platform::MutexLock guard(lock_);
        if (stopped_) return false;
        // A negative delay counts as zero.
        const Clock::time_point due = Clock::now() + std::max(delay, std::chrono::milliseconds(0));
        tasks_.emplace(Key{due, nextSequence_++}, std::move(task));
    }
    wakeUp_.notify_one();
    wake();
    return true;
}

std::optional<Task> TaskQueue::take() {
    platform::MutexLock guard(lock_);
    for (;;) {
        if (tasks_.empty()) {
            if (stopped_) return std::nullopt;
            wakeUp_.wait(guard.unique());
            continue;
        }
        const auto first = tasks_.begin();
        const Clock::time_point due = first->first.first;
        // Once the queue is stopped, a task is handed out even before its due time.
        if (stopped_ || due <= Clock::now()) {
            Task task = std::move(first->second);
            tasks_.erase(first);
            return task;
        }
        wakeUp_.wait_until(guard.unique(), due);
    }
}

std::vector<Task> TaskQueue::takeDue(Clock::time_point now) {
    // Reset before the lock is taken, so a post landing after this point sets the event again and
    // no due task waits unsignalled.
    wake_.reset();
    std::vector<Task> due;
    platform::MutexLock guard(lock_);
    while (!tasks_.empty() && (stopped_ || tasks_.begin()->first.first <= now)) {
        due.push_back(std::move(tasks_.begin()->second));
        tasks_.erase(tasks_.begin());
    }
    return due;
}

std::optional<std::chrono::milliseconds> TaskQueue::timeUntilNext(Clock::time_point now) const {
    platform::MutexLock guard(lock_);
    if (tasks_.empty()) return std::nullopt;
    const Clock::time_point next = tasks_.begin()->first.first;
    if (next <= now) return std::chrono::milliseconds(0);
    // Rounded up, so a loop sleeping this long never wakes just short of the due time: 0.3 ms left
    // gives 1 ms.
    return std::chrono::ceil<std::chrono::milliseconds>(next - now);
}

void TaskQueue::stop() {
    {
        platform::MutexLock guard(lock_);
        stopped_ = true;
    }
    wakeUp_.notify_all();
    wake();
}

void TaskQueue::wake() { wake_.set(); }

}  // namespace quillora
