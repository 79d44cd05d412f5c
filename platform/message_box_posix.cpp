/*
 * Writes each message box or question to standard error first. Then, only when haveDisplay is
 * true, it passes the same text to runDialog with xmessage options and blocks until runDialog
 * returns its answer code.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <string>

#include "platform/x_dialog.h"

namespace quillora::platform {
namespace {

// Error and Warning get their own labels; any other value, Information included, prints as
// "information".
std::string_view iconLabel(MessageBoxIcon icon) {
    switch (icon) {
        case MessageBoxIcon::Error:
            return "error";
        case MessageBoxIcon::Warning:
            return "warning";
        default:
            return "information";
    }
}

void printToStandardError(std::string_view caption, std::string_view label, std::string_view text) {
    // The %.*s form prints each view by its length, so views without a terminating null print only
    // their own characters.
    std::fprintf(stderr, "%.*s (%.*s): %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(label.size()), label.data(), static_cast<int>(text.size()),
                 text.data());
    std::fflush(stderr);
}

}  // namespace

void showMessageBox(std::string_view caption, std::string_view text, MessageBoxIcon icon,
                    DialogCancellation* cancellation) {
    printToStandardError(caption, iconLabel(icon), text);
    if (haveDisplay()) {
        runDialog({"-center", "-title", std::string(caption), "-buttons", "OK:0", "-default", "OK"},
                  text, cancellation);
    }
}

bool askYesNo(std::string_view caption, std::string_view text, std::string_view yes,
              std::string_view no, DialogCancellation* cancellation) {
    printToStandardError(caption, "question", text);
    if (!haveDisplay()) return false;
    // Codes 2 and 3: xmessage's own 0 means a timeout, which counts as no.
    const std::string buttons = std::string(yes) + ":2," + std::string(no) + ":3";
    // Only the code 2, the yes button, returns true; 3, 0 or any other result gives false. The no
    // button is named as the default.
    return runDialog({"-center", "-title", std::string(caption), "-buttons", buttons, "-default",
                      std::string(no)},
                     text, cancellation) == 2;
}

}  // namespace quillora::platform
