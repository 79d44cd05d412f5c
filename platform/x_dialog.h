// The simple desktop dialog behind the message box and the popup menu
// stand-ins: xmessage on the current display, waited for.
//
// No state but a DialogCancellation's; any thread (the dialog is a process
// of its own).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/thread_annotations.h"

namespace quillora::platform {

class DialogCancellation;

// True when $DISPLAY names a display to show dialogs on.
bool haveDisplay();

// Runs xmessage with `options` and `text` (adding -timeout when
// $QUILLORA_MESSAGE_BOX_TIMEOUT is set) and waits for it. Answers its exit
// code (the chosen button's code; 0 after a timeout or a cancel), or -1 when
// it could not run.
int runDialog(const std::vector<std::string>& options, std::string_view text,
              DialogCancellation* cancellation = nullptr);

// Lets another thread close the dialogs of one job: cancel() ends the dialog
// shown now and keeps any later one from showing. Owned by the job; shared
// by the thread that shows the dialogs and the one that cancels them.
class DialogCancellation {
  public:
    void cancel();
    bool cancelled() const;

  private:
    friend int runDialog(const std::vector<std::string>&, std::string_view, DialogCancellation*);
    mutable platform::Mutex mutex_;
    bool cancelled_ GUARDED_BY(mutex_) = false;
    pid_t shown_ GUARDED_BY(mutex_) = 0;  // the dialog now on the screen, 0 when none
};

// runDialog in two halves, for a caller that must not wait: startDialog
// answers the dialog's process id (-1 when it could not run) and
// waitForDialog its exit code as runDialog does.
int startDialog(const std::vector<std::string>& options, std::string_view text);
int waitForDialog(int processId);

}  // namespace quillora::platform
