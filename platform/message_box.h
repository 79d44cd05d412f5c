// The message box stand-in: the text always goes to standard error; with a
// display ($DISPLAY) it is also shown as a desktop dialog (xmessage), and the
// call waits until the user dismisses it, as a modal box does.
// $QUILLORA_MESSAGE_BOX_TIMEOUT (seconds) closes the dialog by itself, for
// unattended runs.
//
// No state; any thread (the dialog is a process of its own).
#pragma once

#include <string_view>

namespace quillora::platform {

enum class MessageBoxIcon { Error, Warning, Information };

void showMessageBox(std::string_view caption, std::string_view text, MessageBoxIcon icon);

// A question with two buttons; true when the user chose `yes`. Without a
// display nobody can answer, so the answer is no.
bool askYesNo(std::string_view caption, std::string_view text, std::string_view yes,
              std::string_view no);

}  // namespace quillora::platform
