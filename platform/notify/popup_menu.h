// Popup menus: the stand-in for CreatePopupMenu, AppendMenuW, TrackPopupMenu
// and DestroyMenu (a PopupMenu is destroyed with its object).
//
// trackPopupMenu writes the items to standard error ("menu: Open Quillora |
// Quit"). While a panel shows the process's tray icon it hands them to that
// panel as the icon's menu, whose clicks come back as WM_COMMAND with the
// item's id. Otherwise, and when that panel asked for the menu with a click
// as it draws none itself, with a display ($DISPLAY) it also offers them
// as the buttons of a dialog (xmessage) at (x, y), or at the panel's click
// opening towards the middle of the screen, and returns at once: as in a menu's own loop, the
// owner's messages are handled while the menu is open. The choice is posted to the owner window as
// WM_COMMAND with the item's id; a menu closed without a choice
// ($QUILLORA_MESSAGE_BOX_TIMEOUT closes it by itself) or by a newer menu
// posts nothing. One menu is open at a time, and none outlives the program.
//
// A PopupMenu is owned and used by one thread; trackPopupMenu runs on the
// owner window's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window_messages.h"

namespace quillora::platform {

inline constexpr std::uint32_t kTpmRightAlign = 0x08;
inline constexpr std::uint32_t kTpmBottomAlign = 0x20;

struct MenuItem {
    std::uint32_t id = 0;
    std::string text;  // UTF-8
};

class PopupMenu {
  public:
    void append(std::uint32_t id, std::string text) { items_.push_back({id, std::move(text)}); }
    const std::vector<MenuItem>& items() const { return items_; }

  private:
    std::vector<MenuItem> items_;
};

// Shows the menu at (x, y) for `owner` (with kTpmRightAlign its right edge
// at x, with kTpmBottomAlign its bottom edge at y); false when it cannot be
// shown.
bool trackPopupMenu(const PopupMenu& menu, std::uint32_t flags, int x, int y, WindowHandle owner);

}  // namespace quillora::platform
