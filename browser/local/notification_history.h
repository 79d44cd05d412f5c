// The process's record of the new-client and new-content notices sent to the
// wallpaper assistant, and the way they travel there.
//
// One process-wide instance (instance(), made on first use and kept until
// exit) shared by every AssistantNotifier; tests make their own. Any thread
// may call it: the instance owns the one lock over the entries and the
// sender. The entries only grow.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/error_code.h"
#include "platform/thread_annotations.h"

namespace quillora {

// Delivers one command (code, value) to the assistant's window and answers
// the delivery's code, 0 when the assistant handled it. The process-wide
// history sends through sendAssistantCommand.
using AssistantSender = std::function<ErrorCode(std::int32_t command, std::int32_t value)>;

class NotificationHistory {
  public:
    struct Entry {
        std::int32_t kind = 0;  // 0 new client, 1 new content
        bool flag = false;
    };

    // Made with sendAssistantCommand as its sender.
    static NotificationHistory& instance();

    // Until a sender is set, every send fails with ErrorCode::kFailure.
    NotificationHistory() = default;
    NotificationHistory(const NotificationHistory&) = delete;
    NotificationHistory& operator=(const NotificationHistory&) = delete;

    void setSender(AssistantSender sender);

    // Records the entry, then sends it without holding the lock, so that a
    // slow assistant never holds up other notices. A kind without a command
    // is recorded and answered ErrorCode::kBadArguments.
    [[nodiscard]] ErrorCode recordAndSend(std::int32_t kind, bool flag);

    // Sends every entry again, oldest first, while holding the lock so that
    // nothing is recorded in between; stops at the first failure and answers
    // its code.
    [[nodiscard]] ErrorCode replay();

    std::vector<Entry> entries();

  private:
    platform::Mutex lock_;
    std::vector<Entry> entries_ GUARDED_BY(lock_);
    AssistantSender sender_ GUARDED_BY(lock_);
};

}  // namespace quillora
