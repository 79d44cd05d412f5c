#include "common/task_queue.h"

namespace quillora {

bool TaskQueue::post(Task task) {
    {
        std::lock_guard guard(lock_);
        if (stopped_) return false;
        tasks_.push_back(std::move(task));
    }
    wakeUp_.notify_one();
    return true;
}

std::optional<Task> TaskQueue::take() {
    std::unique_lock guard(lock_);
    wakeUp_.wait(guard, [this] { return stopped_ || !tasks_.empty(); });
    if (tasks_.empty()) return std::nullopt;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    return task;
}

void TaskQueue::stop() {
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
    }
    wakeUp_.notify_all();
}

}  // namespace quillora
