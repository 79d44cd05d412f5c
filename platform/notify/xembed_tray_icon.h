// The notification-area icon docked into an X system tray (the XEmbed
// protocol), for desktops whose panel has a tray but no StatusNotifierItem
// watcher.
//
// The icon is a small X window of its own with the program's icon drawn in
// it, handed to the owner of the screen's _NET_SYSTEM_TRAY_S<n> selection
// with SYSTEM_TRAY_REQUEST_DOCK. A display without a tray yet is watched
// for one: a tray that starts later (as at the start of a session, in any
// order) announces itself with a MANAGER message on the root window, and
// the icon docks then, after a moment that lets a panel with both kinds of
// tray take it as a StatusNotifierItem first (TrayClaim). A tray that ends
// (a panel restarting) sends the icon back to waiting for the next one. Button releases
// on it reach the icon's window as its callback message (WM_LBUTTONUP for
// the left button, WM_RBUTTONUP for the right), so the window shows its
// menu as it does for a Windows icon; the menu itself stays the dialog of
// popup_menu.h.
//
// A process-wide singleton made on first use; it serves one icon at a
// time. add and remove run on the caller's thread (the icon's window's);
// between them a thread of the module owns the X connection, waiting for a
// tray, drawing the icon and turning clicks into messages. Its requests
// about windows that a tray may take down (the tray's own, the icon's) go
// through the X11 layer's error trap on whichever of the two threads owns
// the connection at the time.
#pragma once

#include <cstdint>
#include <optional>
#include <thread>

#include "platform/notify/status_notifier_item.h"
#include "platform/thread_annotations.h"
#include "platform/unique_fd.h"
#include "platform/window_messages.h"

typedef struct _XDisplay Display;
union _XEvent;

namespace quillora::platform::notify {

class XembedTrayIcon {
  public:
    enum class Added {
        kNo,       // no display, or an icon is already served
        kWaiting,  // no tray to take it yet: docked when one comes
        kDocked,
    };

    static XembedTrayIcon& instance();

    Added add(const TrayIcon& icon);
    // Docked or waiting for a tray.
    bool serves(WindowHandle window, std::uint32_t iconId) const;
    // Undocks the icon (its X window is destroyed) or stops waiting.
    void remove();

    ~XembedTrayIcon() { remove(); }
    XembedTrayIcon(const XembedTrayIcon&) = delete;
    XembedTrayIcon& operator=(const XembedTrayIcon&) = delete;

  private:
    XembedTrayIcon() = default;
    void serve(const TrayIcon& icon);
    bool dock(const TrayIcon& icon);
    bool trayWentAway(const ::_XEvent& event) const;
    void undock(bool destroyWindow);
    void draw() const;

    mutable platform::Mutex mutex_;
    std::optional<TrayIcon> icon_ GUARDED_BY(mutex_);
    // The caller's while no icon is served, the thread's while one is:
    Display* display_ = nullptr;
    unsigned long selection_ = 0;  // the atom _NET_SYSTEM_TRAY_S<screen>
    unsigned long window_ = 0;     // the X window of the docked icon, 0 while waiting
    UniqueFd wake_;
    std::thread thread_;
};

}  // namespace quillora::platform::notify
