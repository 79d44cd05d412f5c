// One named runtime thread (the IO thread, for instance) that runs posted
// tasks one at a time in the order they were posted.
//
// Owned by whoever starts it (the runtime, or a driver in tests); any thread
// may post. Objects that may outlive the thread (callbacks handed to other
// threads) keep poster(), a weak reference whose posts fail once the thread
// is gone, instead of a pointer to the thread.
#pragma once

#include <memory>
#include <thread>

#include "common/task_queue.h"

namespace quillora::runtime {

class TaskThread {
  public:
    TaskThread();
    // Runs the tasks already posted, then ends the thread. Must not be called
    // on the thread itself.
    ~TaskThread();
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;

    // False when the thread is shutting down; the task is then dropped.
    bool PostTask(Task task);
    bool RunsTasksOnCurrentThread() const;

    std::weak_ptr<TaskQueue> poster() const { return queue_; }

  private:
    std::shared_ptr<TaskQueue> queue_;
    std::thread thread_;
};

// Posts through a weak reference; false when the thread is gone or stopping.
bool postTo(const std::weak_ptr<TaskQueue>& poster, Task task);

}  // namespace quillora::runtime
