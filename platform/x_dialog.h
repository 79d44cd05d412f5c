// The simple desktop dialog behind the message box and the popup menu
// stand-ins: xmessage on the current display, waited for.
//
// No state; any thread (the dialog is a process of its own).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillora::platform {

// True when $DISPLAY names a display to show dialogs on.
bool haveDisplay();

// Runs xmessage with `options` and `text` (adding -timeout when
// $QUILLORA_MESSAGE_BOX_TIMEOUT is set) and waits for it. Answers its exit
// code (the chosen button's code; 0 after a timeout), or -1 when it could
// not run.
int runDialog(const std::vector<std::string>& options, std::string_view text);

// runDialog in two halves, for a caller that must not wait: startDialog
// answers the dialog's process id (-1 when it could not run) and
// waitForDialog its exit code as runDialog does.
int startDialog(const std::vector<std::string>& options, std::string_view text);
int waitForDialog(int processId);

}  // namespace quillora::platform
