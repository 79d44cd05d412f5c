// The message box stand-in: the text always goes to standard error; with a
// display ($DISPLAY) it is also shown as a desktop dialog (xmessage), and the
// call waits until the user dismisses it, as a modal box does.
// $QUILLORA_MESSAGE_BOX_TIMEOUT (seconds) closes the dialog by itself, for
// unattended runs.
//
// No state; any thread (the dialog is a process of its own).
#pragma once

#include <string_view>

#include "platform/x_dialog.h"

namespace quillora::platform {

enum class MessageBoxIcon { Error, Warning, Information };

// `cancellation`, when given, can close the dialog from another thread.
void showMessageBox(std::string_view caption, std::string_view text, MessageBoxIcon icon,
                    DialogCancellation* cancellation = nullptr);

// A question with two buttons; true when the user chose `yes`. Without a
// display nobody can answer, so the answer is no; a cancelled question too.
bool askYesNo(std::string_view caption, std::string_view text, std::string_view yes,
              std::string_view no, DialogCancellation* cancellation = nullptr);

}  // namespace quillora::platform
