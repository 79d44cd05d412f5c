// A desktop notification from the service, for what the user must hear of
// even though no window of ours is open (the session could not be locked).
//
// Called on the service's main thread, with the service's session bus.
#pragma once

#include <systemd/sd-bus.h>

#include <string>

namespace quillora::desktop {

// Shows `summary` and `body` through org.freedesktop.Notifications as the
// application "Quillora"; false when no notification service took it. Waits
// a couple of seconds at most for the answer.
bool showNotification(sd_bus* session, const std::string& summary, const std::string& body);

}  // namespace quillora::desktop
