/*
 * A thread-safe queue of delayed tasks with an eventfd that signals new work. post appends an
 * entry and bumps the eventfd counter. takeDue clears the counter and removes the entries that are
 * due, in order. timeUntilNext says how long a waiter may sleep. close rejects any later post and
 * drops the pending tasks.
 */
#include "runtime/task_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace quillora::runtime {

// The eventfd is non-blocking, so takeDue's read returns at once even when nothing was posted.
TaskQueue::TaskQueue() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TaskQueue::~TaskQueue() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool TaskQueue::post(Task task, std::chrono::milliseconds delay) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        // A negative delay is clamped to zero. The sequence number breaks ties between tasks that
        // share a due time.
        entries_.push_back({Clock::now() + std::max(delay, std::chrono::milliseconds(0)),
                            nextSequence_++, std::move(task)});
    }
    const std::uint64_t one = 1;
    // The write happens after the lock is released and makes the descriptor readable for anyone
    // waiting on it.
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
    return true;
}

std::vector<Task> TaskQueue::takeDue(Clock::time_point now) {
    std::uint64_t counter = 0;
    // One read resets the counter to zero, however many posts added to it.
    [[maybe_unused]] const ssize_t got = read(wakeFd_, &counter, sizeof counter);
    std::vector<Entry> due;
    {
        std::lock_guard lock(mutex_);
        // Entries that are due move to the front with their relative order kept. The sort below
        // then orders them by due time and, on ties, by posting order.
        auto firstLater = std::stable_partition(entries_.begin(), entries_.end(),
                                                [now](const Entry& e) { return e.due <= now; });
        due.assign(std::make_move_iterator(entries_.begin()), std::make_move_iterator(firstLater));
        entries_.erase(entries_.begin(), firstLater);
    }
    std::sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
    });
    std::vector<Task> tasks;
    tasks.reserve(due.size());
    for (auto& entry : due) tasks.push_back(std::move(entry.task));
    return tasks;
}

std::optional<std::chrono::milliseconds> TaskQueue::timeUntilNext(Clock::time_point now) const {
    std::lock_guard lock(mutex_);
    if (entries_.empty()) return std::nullopt;
    auto next = std::min_element(entries_.begin(), entries_.end(),
                                 [](const Entry& a, const Entry& b) { return a.due < b.due; })->due;
    if (next <= now) return std::chrono::milliseconds(0);
    // The time is rounded up, so 0.3 ms left becomes 1 ms and a waiter does not wake before the
    // task is due.
    return std::chrono::ceil<std::chrono::milliseconds>(next - now);
}

void TaskQueue::close() {
    // Pending tasks are swapped out under the lock and destroyed when `dropped` leaves scope,
    // after the mutex is released.
    std::vector<Entry> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(entries_);
    }
}

}  // namespace quillora::runtime
