// The update checker stand-in, with the calls and callbacks of the update
// library the program drives. It reads the appcast feed over HTTP(S), compares
// the newest version with the program's, and reports through the callbacks:
// found (then the user's choice: install asks the program to shut down,
// later cancels), or error. Its dialogs are log lines on the logger "app"
// and, with a display, simple dialogs; $QUILLORA_UPDATE_ANSWER ("install" or
// "later") answers the install question without a dialog. Nothing is
// downloaded or installed. The automatic-check choice and the time of the
// last check live in the user hive under Software\<company>\<application>\Updates.
//
// The calls may come from any thread; checks run on the checker's own
// thread, which is also where the callbacks are called from. The checker is
// process-wide, started by updateCheckerInit and stopped by
// updateCheckerCleanup.
#pragma once

#include <string>

namespace quillora::platform {

using UpdateCallback = void (*)();

void updateCheckerSetAppcastUrl(const std::string& url);
void updateCheckerSetAppDetails(const std::string& company, const std::string& application,
                                const std::string& version);
void updateCheckerSetUpdateCheckInterval(int seconds);
void updateCheckerSetUpdateCancelledCallback(UpdateCallback callback);
void updateCheckerSetDidFindUpdateCallback(UpdateCallback callback);
void updateCheckerSetErrorCallback(UpdateCallback callback);
void updateCheckerSetShutdownRequestCallback(UpdateCallback callback);

// Starts the checker; with automatic checks on and the interval passed since
// the last check, a check without dialogs follows at once.
void updateCheckerInit();
// Starts a check with dialogs and returns at once.
void updateCheckerCheckUpdateWithUi();
// Non-zero when automatic checks are on (off until the user switches them on).
int updateCheckerGetAutomaticCheckForUpdates();
void updateCheckerSetAutomaticCheckForUpdates(int on);
// Ends the check in progress and drops the queued ones: the feed's download
// stops, their dialogs close and none of their callbacks is called (an open
// question counts as neither answered nor cancelled). Returns at once; later
// checks run as usual.
void updateCheckerCancelChecks();
// Shows the open install question again, on top of the other windows (its
// dialog is closed and shown anew; the check goes on waiting for the
// answer). False when no question is open. Any thread.
bool updateCheckerBringQuestionForward();
// Stops the checker, waiting for the checks queued and in progress.
void updateCheckerCleanup();

}  // namespace quillora::platform
