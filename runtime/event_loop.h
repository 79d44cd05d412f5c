// A thread's loop: runs the tasks of its queue and calls watchers when their
// file descriptors become readable, until quit.
//
// post() and quit() may be called from any thread; watch(), unwatch() and
// run() only on the loop's own thread. Owned by the runtime's thread set.
#pragma once

#include "common/task_queue.h"

#include <atomic>
#include <functional>
#include <map>

namespace quillora::runtime {

class EventLoop {
  public:
    bool post(Task task, std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
        return queue_.post(std::move(task), delay);
    }
    // Calls `onReadable` on this loop's thread whenever `fd` is readable (or
    // hung up) until unwatch(fd). `hasBuffered`, when given, tells whether
    // the reader already holds input that it took from `fd` without handling
    // it (a client library that reads ahead, as Xlib does during its own
    // round trips): the loop then calls `onReadable` without waiting, since
    // `fd` would not become readable for that input.
    void watch(int fd, std::function<void()> onReadable, std::function<bool()> hasBuffered = {});
    void unwatch(int fd);

    // Runs until quit() is called; a quit before run() makes run() return
    // after the tasks that are already due.
    void run();
    void quit();
    // Refuses later posts (used once the thread is gone).
    void close() { queue_.stop(); }

  private:
    void waitForWork();

    TaskQueue queue_;
    struct Watcher {
        std::function<void()> onReadable;
        std::function<bool()> hasBuffered;
    };
    std::map<int, Watcher> watchers_;
    std::atomic<bool> quit_{false};
};

}  // namespace quillora::runtime
