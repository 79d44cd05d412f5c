/*
 * Records each notice and forwards it through a stored sender as an assistant command, mapping
 * kind 0 and kind 1 to the two notify commands and sending the flag as 1 or 0. All state is read
 * and written under lock_. recordAndSend copies the sender out, so the delivery itself runs
 * unlocked.
 */
#include "browser/local/notification_history.h"

#include "browser/core/assistant_control.h"
#include "common/assistant_command.h"

namespace quillora {
namespace {

ErrorCode send(const AssistantSender& sender, std::int32_t kind, bool flag) {
    std::int32_t command = 0;
    if (kind == 0) {
        command = NotifyNewClient;
    } else if (kind == 1) {
        command = NotifyNewContent;
    } else {
        return ErrorCode::kBadArguments;
    }
    // An empty sender function answers kFailure instead of being called.
    return sender ? sender(command, flag ? 1 : 0) : ErrorCode::kFailure;
}

}  // namespace

NotificationHistory& NotificationHistory::instance() {
    // The inner static is built and given its sender once, during the language's thread-safe
    // static initialisation, before any caller can reach it.
    static NotificationHistory& history = []() -> NotificationHistory& {
        static NotificationHistory made;
        made.setSender(sendAssistantCommand);
        return made;
    }();
    return history;
}

void NotificationHistory::setSender(AssistantSender sender) {
    platform::MutexLock guard(lock_);
    sender_ = std::move(sender);
}

ErrorCode NotificationHistory::recordAndSend(std::int32_t kind, bool flag) {
    AssistantSender sender;
    {
        platform::MutexLock guard(lock_);
        entries_.push_back({kind, flag});
        sender = sender_;
    }
    return send(sender, kind, flag);
}

ErrorCode NotificationHistory::replay() {
    platform::MutexLock guard(lock_);
    for (const Entry& entry : entries_) {
        if (const ErrorCode code = send(sender_, entry.kind, entry.flag);
            code != ErrorCode::kSuccess) {
            return code;
        }
    }
    return ErrorCode::kSuccess;
}

std::vector<NotificationHistory::Entry> NotificationHistory::entries() {
    platform::MutexLock guard(lock_);
    return entries_;
}

}  // namespace quillora
