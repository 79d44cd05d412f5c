// Relays the pages' new-client and new-content notices to the wallpaper
// assistant and replays them when a browser window closes.
//
// Notifiers carry no data of their own: every one in a process shares the
// NotificationHistory it was given (the process-wide one unless a test gives
// another). Called from the notifications worker, the page bindings and the
// UI thread; the history serialises them.
#pragma once

#include <cstdint>

#include "browser/local/notification_history.h"

namespace quillora {

class AssistantNotifier {
  public:
    static constexpr std::int32_t kNewClient = 0;
    static constexpr std::int32_t kNewContent = 1;
    static constexpr std::int32_t kReplay = 2;

    explicit AssistantNotifier(NotificationHistory& history = NotificationHistory::instance());
    virtual ~AssistantNotifier() = default;

    // kNewClient, kNewContent: record, then send with the flag as value.
    // kReplay: send the whole history again (the flag is not used). Any other
    // kind is recorded and answered ErrorCode::kBadArguments, nothing sent.
    [[nodiscard]] virtual ErrorCode notify(std::int32_t kind, bool flag);

  private:
    NotificationHistory& history_;
};

}  // namespace quillora
