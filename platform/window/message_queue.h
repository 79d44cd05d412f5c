// The message queue of one thread: messages posted to its windows, messages
// sent to them by other threads or processes (each with the way back to its
// sender), and the quit request.
//
// Shared (std::shared_ptr) by its thread, which alone takes from it, and by
// whoever delivers to it: other threads of the process and the endpoints'
// listener threads. The queue owns its lock and hands out nothing it guards.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/thread_annotations.h"
#include "platform/window_messages.h"

namespace quillora::platform::window {

// The way back to the sender of one sent message. A reply destroyed without
// an answer tells the sender that the window could not handle it.
class Reply {
  public:
    virtual ~Reply() = default;
    virtual void answer(std::intptr_t result) = 0;
};

struct SentMessage {
    Message message;
    bool carriesData = false;  // WM_COPYDATA from another process: `data` and `dwData`
    std::uintptr_t dwData = 0;
    std::vector<std::byte> data;
    std::unique_ptr<Reply> reply;
};

struct QuitRequest {
    int exitCode = 0;
};

using QueueItem = std::variant<SentMessage, Message, QuitRequest>;

class MessageQueue {
  public:
    // The calling thread's queue, made on first use.
    static std::shared_ptr<MessageQueue> forCurrentThread();

    void post(const Message& message);
    void send(SentMessage message);
    void quit(int exitCode);

    // Blocks until something is there: sent messages first, then posted ones
    // in order, then the quit request (taken once).
    QueueItem take();

    // Drops everything queued for a window that is gone; the senders of its
    // sent messages learn that it could not answer.
    void dropFor(WindowHandle window);

  private:
    platform::Mutex mutex_;
    std::condition_variable changed_;
    std::deque<SentMessage> sent_ GUARDED_BY(mutex_);
    std::deque<Message> posted_ GUARDED_BY(mutex_);
    std::optional<int> quit_ GUARDED_BY(mutex_);
};

}  // namespace quillora::platform::window
