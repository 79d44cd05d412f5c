// Setting the update checker up for a configurator window and cleaning it up
// at the end of the run. The checker's callbacks go to the process-wide
// UpdateHold.
//
// Called on the UI thread: the set-up from the window set-up of every
// configurator window (pop-ups included), the clean-up from the end of the
// browser process.
#pragma once

#include <memory>

#include "browser/core/launch_options.h"
#include "browser/queries/update_hold.h"

namespace quillora {

inline constexpr const char* kUpdateCompany = "Orvane Games";
inline constexpr const char* kUpdateApplication = "Quillora";
inline constexpr int kUpdateCheckIntervalSeconds = 3600;

// The appcast feed on the content server; pages are shown the same address.
std::string appcastAddress();

// Appcast, details, interval, the four callbacks, then the checker starts;
// the update question's window opens with the first set-up.
// `client` becomes the client that a found update holds.
void setUpUpdateChecker(std::weak_ptr<KeepAliveClient> client);

// The last configurator window closed. A found update's question stays open
// and its token keeps the program until it is answered; without one, the
// checks in progress end with their dialogs and nothing they find later
// holds the program, so it ends at once. Nothing in the player, which never
// started the checker. `hold` is the process-wide one unless a test gives
// its own.
void cancelUpdateChecks(RunMode mode, UpdateHold& hold = UpdateHold::instance());

// Closes the update question's window and stops the checker in the
// configurator (cancelling what still runs); the player never started it.
void cleanUpUpdateChecker(RunMode mode);

}  // namespace quillora
