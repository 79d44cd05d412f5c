/*
 * Shows a popup menu by logging its items to stderr and, when a display is present, asking a
 * dialog for the choice, which reaches the owner as a command message carrying the item's id.
 */
#include "platform/popup_menu.h"

#include <cstdio>

#include "platform/x_dialog.h"

namespace quillora::platform {
namespace {

// xmessage reports the chosen button through its exit status, which holds
// only 0..255: buttons carry 101 + the item's index instead of its id.
constexpr int kFirstButton = 101;

int chooseWithDialog(const PopupMenu& menu, int x, int y) {
    std::string buttons;
    for (std::size_t i = 0; i < menu.items().size(); ++i) {
        if (i > 0) buttons += ',';
        buttons += menu.items()[i].text + ":" + std::to_string(kFirstButton + i);
    }
    // The dialog opens at the menu's point; for items "Open" and "Quit" the buttons are
    // "Open:101,Quit:102", and an exit code of 102 maps back to index 1, while codes below 101
    // give -1.
    const int code = runDialog({"-geometry", "+" + std::to_string(x) + "+" + std::to_string(y), "-buttons", buttons}, "");
    return code >= kFirstButton ? code - kFirstButton : -1;
}

}  // namespace

// The flags argument is ignored, and the call reports true in every case.
bool trackPopupMenu(const PopupMenu& menu, std::uint32_t, int x, int y, WindowHandle owner) {
    std::string line = "menu:";
    for (std::size_t i = 0; i < menu.items().size(); ++i) {
        line += (i == 0 ? " " : " | ") + menu.items()[i].text;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // Without a display, or with no items, the menu counts as shown with nothing chosen.
    if (!haveDisplay() || menu.items().empty()) return true;
    const int chosen = chooseWithDialog(menu, x, y);
    // The upper bound rejects an exit code above the last item's button.
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < menu.items().size()) {
        (void)postMessage(owner, kWmCommand, menu.items()[chosen].id, 0);
    }
    return true;
}

}  // namespace quillora::platform
