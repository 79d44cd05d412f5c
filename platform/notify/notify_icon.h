// The notification-area icon: the stand-in for Shell_NotifyIconW and its
// NOTIFYICONDATAW record.
//
// An icon is a record of this process, added and removed with a line on
// standard error ("tray: icon N added: tip" and "tray: icon N removed").
// When a panel follows the session bus's StatusNotifierWatcher the icon is
// also shown there (status_notifier_item.h), its tooltip szTip, and
// the panel's clicks come back as the icon's callback message with wParam =
// uID and lParam = WM_LBUTTONUP, WM_CONTEXTMENU or WM_MBUTTONUP (a menu the
// window builds for the first two opens at the click when the panel draws
// none itself: popup_menu.h). Without such a panel,
// a display whose panel has a system tray gets the icon docked in it
// (xembed_tray_icon.h). A balloon becomes a desktop notification
// through the session bus's org.freedesktop.Notifications service, titled
// szInfoTitle, with szInfo as its body. A click on it comes back to the
// icon's window as its callback message with wParam = uID and lParam =
// kNinBalloonUserClick. Without a session bus or notification service the
// balloon is written to standard error ("title: text") and nothing fails.
//
// Any thread may call shellNotifyIcon. Balloons are delivered in call order
// by a thread of this module, so showing one never waits for the bus;
// adding and deleting an icon wait for the panel's side (on the session bus,
// at most two seconds for a watcher that does not answer) and belong on the
// icon's window's thread.
#pragma once

#include <cstdint>

#include "platform/window_messages.h"

namespace quillora::platform {

inline constexpr std::uint32_t kNimAdd = 0;
inline constexpr std::uint32_t kNimModify = 1;
inline constexpr std::uint32_t kNimDelete = 2;
inline constexpr std::uint32_t kNimSetVersion = 4;

inline constexpr std::uint32_t kNifMessage = 0x01;
inline constexpr std::uint32_t kNifIcon = 0x02;
inline constexpr std::uint32_t kNifTip = 0x04;
inline constexpr std::uint32_t kNifInfo = 0x10;

inline constexpr std::uint32_t kNiifInfo = 0x01;
inline constexpr std::uint32_t kNiifNoSound = 0x10;

inline constexpr std::uint32_t kNinBalloonUserClick = 0x405;

// cbSize of the full Windows record, which callers set as they would there.
inline constexpr std::uint32_t kNotifyIconDataSize = 956;

// NOTIFYICONDATAW with the fields this system uses; texts are NUL-terminated.
struct NotifyIconData {
    std::uint32_t cbSize = 0;
    WindowHandle hWnd = 0;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    std::uintptr_t hIcon = 0;  // here: the icon's resource id
    char16_t szTip[128] = {};
    char16_t szInfo[256] = {};
    std::uint32_t uTimeoutOrVersion = 0;  // the union of uTimeout and uVersion
    char16_t szInfoTitle[64] = {};
    std::uint32_t dwInfoFlags = 0;
};

// kNimAdd fails for an icon (hWnd, uID) that exists; the others for one that
// does not. kNimAdd and kNimModify with kNifInfo and a non-empty szInfo show
// a balloon, replacing the icon's previous one.
bool shellNotifyIcon(std::uint32_t message, const NotifyIconData& data);

}  // namespace quillora::platform
