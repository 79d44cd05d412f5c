#include "runtime/event_loop.h"

#include <poll.h>

#include <cerrno>
#include <vector>

#include "platform/waitable_event_posix.h"

namespace quillora::runtime {

void EventLoop::watch(int fd, std::function<void()> onReadable, std::function<bool()> hasBuffered) {
    watchers_[fd] = {std::move(onReadable), std::move(hasBuffered)};
}

void EventLoop::unwatch(int fd) { watchers_.erase(fd); }

void EventLoop::quit() {
    quit_ = true;
    queue_.post([] {});  // wakes the loop
}

void EventLoop::run() {
    while (true) {
        for (auto& task : queue_.takeDue(Clock::now())) {
            task();
        }
        if (quit_.exchange(false)) return;
        waitForWork();
    }
}

void EventLoop::waitForWork() {
    std::vector<pollfd> fds{{platform::pollDescriptor(queue_.wakeEvent()), POLLIN, 0}};
    std::vector<bool> buffered{false};
    bool anyBuffered = false;
    for (const auto& [fd, watcher] : watchers_) {
        fds.push_back({fd, POLLIN, 0});
        buffered.push_back(watcher.hasBuffered && watcher.hasBuffered());
        anyBuffered = anyBuffered || buffered.back();
    }
    const auto wait = queue_.timeUntilNext(Clock::now());
    int timeout = wait ? static_cast<int>(std::min<long long>(wait->count(), 60000)) : -1;
    if (anyBuffered) timeout = 0;
    if (poll(fds.data(), fds.size(), timeout) < 0) return;
    for (std::size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents == 0 && !buffered[i]) continue;
        // A watcher may unwatch itself or others: look it up again.
        auto found = watchers_.find(fds[i].fd);
        if (found == watchers_.end()) continue;
        auto onReadable = found->second.onReadable;
        onReadable();
    }
}

}  // namespace quillora::runtime
