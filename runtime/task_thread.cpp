/*
 * Runs posted tasks on a thread of its own, which takes from a shared queue until take yields
 * nothing; posters holding only a weak reference fail once the queue is gone.
 */
#include "runtime/task_thread.h"

#include "platform/thread_start.h"

namespace quillora::runtime {

TaskThread::TaskThread() : queue_(std::make_shared<TaskQueue>()) {
    thread_ = platform::startThread([queue = queue_] {
        while (auto task = queue->take()) (*task)();
    });
}

TaskThread::~TaskThread() {
    queue_->stop();
    thread_.join();
}

bool TaskThread::PostTask(Task task) { return queue_->post(std::move(task)); }

bool TaskThread::RunsTasksOnCurrentThread() const {
    return std::this_thread::get_id() == thread_.get_id();
}

bool postTo(const std::weak_ptr<TaskQueue>& poster, Task task) {
    const auto queue = poster.lock();
    return queue && queue->post(std::move(task));
}

}  // namespace quillora::runtime
