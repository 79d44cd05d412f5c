// The host handler of "notifications": POST /native?messageid=... passes a
// page's notice on to the wallpaper assistant.
//
// Made per request on the runtime's IO thread, used once on the
// notifications worker thread; owned by the request's resource handler.
// Owns its AssistantNotifier (which shares the process-wide history).
#pragma once

#include <memory>

#include "browser/local/assistant_notifier.h"
#include "browser/local/host_handler.h"

namespace quillora {

class NotificationsHostHandler : public HostHandler {
  public:
    NotificationsHostHandler();
    explicit NotificationsHostHandler(std::unique_ptr<AssistantNotifier> notifier);

    // HostHandler methods:
    int handle(const LocalRequest& request, LocalResponse& response) override;

  private:
    int post(const LocalRequest& request, LocalResponse& response);

    std::unique_ptr<AssistantNotifier> notifier_;
};

}  // namespace quillora
