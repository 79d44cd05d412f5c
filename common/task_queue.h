// A first-in-first-out queue of tasks shared by the threads that run them and
// the threads that post to them: the worker pool of the local hosts and the
// runtime's own task threads.
//
// Any thread may post; the threads that run the queue call take() in a loop.
// The queue owns its lock and hands out nothing it guards. Whoever runs the
// threads owns the queue (often through a shared_ptr, so that late posters
// holding a weak reference find it stopped instead of gone).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace quillora {

using Task = std::function<void()>;

class TaskQueue {
public:
    TaskQueue() = default;
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // Adds the task at the back and wakes one waiting runner; false (and the
    // task dropped) once stop() was called.
    bool post(Task task);

    // Waits for the front task and removes it. After stop() the remaining
    // tasks are still handed out; then every call answers std::nullopt.
    std::optional<Task> take();

    // Refuses further posts and wakes every waiting runner.
    void stop();

private:
    std::mutex lock_;
    std::condition_variable wakeUp_;
    std::deque<Task> tasks_;
    bool stopped_ = false;
};

}  // namespace quillora
