/*
 * Sends each notice to the shared history: kReplay replays it, and every other kind goes to
 * recordAndSend.
 */
#include "browser/local/assistant_notifier.h"

namespace quillora {

AssistantNotifier::AssistantNotifier(NotificationHistory& history) : history_(history) {}

ErrorCode AssistantNotifier::notify(std::int32_t kind, bool flag) {
    if (kind == kReplay) return history_.replay();
    return history_.recordAndSend(kind, flag);
}

}  // namespace quillora
