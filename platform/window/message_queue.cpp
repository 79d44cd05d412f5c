/*
 * Keeps sent messages, posted messages and a quit request under one mutex, and wakes the owning
 * thread's take() through one condition variable. Each producer appends under the lock, releases
 * the lock, then notifies.
 */
#include "platform/window/message_queue.h"

#include <algorithm>

namespace quillora::platform::window {

std::shared_ptr<MessageQueue> MessageQueue::forCurrentThread() {
    // One queue per thread, made on the thread's first call; each call hands out another reference
    // to it.
    thread_local std::shared_ptr<MessageQueue> queue = std::make_shared<MessageQueue>();
    return queue;
}

void MessageQueue::post(const Message& message) {
    {
        platform::MutexLock lock(mutex_);
        posted_.push_back(message);
    }
    changed_.notify_all();
}

void MessageQueue::send(SentMessage message) {
    {
        platform::MutexLock lock(mutex_);
        sent_.push_back(std::move(message));
    }
    changed_.notify_all();
}

void MessageQueue::quit(int exitCode) {
    {
        platform::MutexLock lock(mutex_);
        // Only the latest exit code is kept; a second quit before take() replaces the first.
        quit_ = exitCode;
    }
    changed_.notify_all();
}

QueueItem MessageQueue::take() {
    platform::MutexLock lock(mutex_);
    changed_.wait(lock.unique(), [&] {
        mutex_.assertHeld();
        return !sent_.empty() || !posted_.empty() || quit_;
    });
    if (!sent_.empty()) {
        SentMessage message = std::move(sent_.front());
        sent_.pop_front();
        return message;
    }
    if (!posted_.empty()) {
        const Message message = posted_.front();
        posted_.pop_front();
        return message;
    }
    const int exitCode = *quit_;
    // Reset so that the quit request is returned once; a later take() blocks until new work or
    // another quit arrives.
    quit_.reset();
    return QuitRequest{exitCode};
}

void MessageQueue::dropFor(WindowHandle window) {
    std::deque<SentMessage> dropped;  // their replies fail outside the lock
    {
        platform::MutexLock lock(mutex_);
        // Posted messages for the window vanish without notice; only sent ones have senders to
        // tell.
        std::erase_if(posted_, [&](const Message& m) { return m.window == window; });
        for (auto it = sent_.begin(); it != sent_.end();) {
            if (it->message.window == window) {
                dropped.push_back(std::move(*it));
                it = sent_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

}  // namespace quillora::platform::window
