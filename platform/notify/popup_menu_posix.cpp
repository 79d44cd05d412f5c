#include "platform/notify/popup_menu.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/cursor.h"
#include "platform/notify/status_notifier_item.h"
#include "platform/thread_annotations.h"
#include "platform/thread_start.h"
#include "platform/x_dialog.h"

namespace quillora::platform {
namespace {

// xmessage reports the chosen button through its exit status, which holds
// only 0..255: buttons carry 101 + the item's index instead of its id.
constexpr int kFirstButton = 101;

// Where the dialog goes: its top left corner at (x, y); with
// TPM_RIGHTALIGN a right corner and with TPM_BOTTOMALIGN a bottom one (a
// negative offset counts from the right or bottom of the screen).
std::string geometry(std::uint32_t flags, int x, int y) {
    const auto screen = screenSize();
    const auto offset = [&](bool fromFar, int at, int extent) {
        if (!fromFar || !screen) return "+" + std::to_string(at);
        return "-" + std::to_string(std::max(0, extent - at));
    };
    return offset((flags & kTpmRightAlign) != 0, x, screen ? screen->x : 0) +
           offset((flags & kTpmBottomAlign) != 0, y, screen ? screen->y : 0);
}

// The alignment for a menu at a panel's click. A panel sits at an edge of
// the screen, so the menu opens from the point towards the middle, as
// Windows moves a menu that would leave the screen; the dialog's size is
// not known before it shows.
std::uint32_t towardsTheMiddle(const ScreenPosition& at) {
    const auto screen = screenSize();
    if (!screen) return 0;
    return (at.x > screen->x / 2 ? kTpmRightAlign : 0) |
           (at.y > screen->y / 2 ? kTpmBottomAlign : 0);
}

// The one menu open at a time, as Windows has. Its dialog is waited for on a
// thread of its own (with its own alternate signal stack, as every thread
// has), so the owner's thread goes on handling its messages
// while the menu is open; the choice reaches the owner as a posted
// WM_COMMAND. A newer menu closes the one still open, and the process-wide
// instance closes it when the program ends, so no dialog outlives it.
//
// show and close run on the owner's thread; the waiter on its own; the lock
// guards the dialog's process id, which is signalled only before the waiter
// has reaped it.
class OpenMenu {
  public:
    static OpenMenu& instance() {
        static OpenMenu menu;
        return menu;
    }
    ~OpenMenu() { close(); }

    void show(const PopupMenu& menu, std::uint32_t flags, int x, int y, WindowHandle owner) {
        close();
        std::string buttons;
        std::vector<std::uint32_t> ids;
        for (std::size_t i = 0; i < menu.items().size(); ++i) {
            if (i > 0) buttons += ',';
            buttons += menu.items()[i].text + ":" + std::to_string(kFirstButton + i);
            ids.push_back(menu.items()[i].id);
        }
        platform::MutexLock lock(mutex_);
        dialog_ = startDialog({"-geometry", geometry(flags, x, y), "-buttons", buttons}, "");
        if (dialog_ <= 0) return;
        waiter_ = startThread([this, dialog = dialog_, ids = std::move(ids), owner] {
            siginfo_t ended{};
            while (::waitid(P_PID, static_cast<id_t>(dialog), &ended, WEXITED | WNOWAIT) != 0 &&
                   errno == EINTR) {
            }
            {
                platform::MutexLock reaping(mutex_);
                dialog_ = -1;  // about to be reaped: never signalled again
            }
            const int chosen = waitForDialog(dialog) - kFirstButton;
            if (chosen >= 0 && static_cast<std::size_t>(chosen) < ids.size()) {
                (void)postMessage(owner, kWmCommand, ids[static_cast<std::size_t>(chosen)], 0);
            }
        });
    }

    void close() {
        std::thread waiter;
        {
            platform::MutexLock lock(mutex_);
            if (dialog_ > 0) ::kill(dialog_, SIGTERM);
            waiter = std::move(waiter_);
        }
        if (waiter.joinable()) waiter.join();
    }

  private:
    platform::Mutex mutex_;
    int dialog_ GUARDED_BY(mutex_) = -1;
    std::thread waiter_ GUARDED_BY(mutex_);
};

}  // namespace

bool trackPopupMenu(const PopupMenu& menu, std::uint32_t flags, int x, int y, WindowHandle owner) {
    std::string line = "menu:";
    for (std::size_t i = 0; i < menu.items().size(); ++i) {
        line += (i == 0 ? " " : " | ") + menu.items()[i].text;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    const auto place = notify::StatusNotifierItem::instance().publishMenu(menu.items(), owner);
    if (place.byPanel || !haveDisplay() || menu.items().empty()) return true;
    if (place.at) {
        OpenMenu::instance().show(menu, towardsTheMiddle(*place.at), place.at->x, place.at->y,
                                  owner);
    } else {
        OpenMenu::instance().show(menu, flags, x, y, owner);
    }
    return true;
}

}  // namespace quillora::platform
