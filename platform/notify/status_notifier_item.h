// The notification-area icon as a StatusNotifierItem on the session bus,
// shown by the panel that runs the org.kde.StatusNotifierWatcher, with its
// menu as a DbusMenu beside it.
//
// The item lives under a bus name of its own at /StatusNotifierItem. It is
// registered with the watcher when added and again whenever a watcher takes
// the name: a panel restarting, or one that starts after the program, as
// at the start of a session, unless an X tray has docked the icon meanwhile
// (TrayClaim). Removing it drops the objects and the name. The panel's
// clicks reach the icon's window as its callback message, as a click on a
// Windows icon does: Activate (a left click) as WM_LBUTTONUP, ContextMenu as
// WM_CONTEXTMENU, SecondaryActivate (a middle click) as WM_MBUTTONUP. The
// menu the window builds lands in the DbusMenu, which panels that draw the
// menu themselves read (they call neither Activate nor ContextMenu on an
// item that says it is a menu). A panel that calls them draws no menu, so
// the next menu the window builds after such a call is also shown by the
// program, at the point the panel gave.
//
// A process-wide singleton made on first use; it serves one icon at a
// time. Its BusThread owns the bus connection and all it exports, answers
// the panel and follows the watcher. add and remove wait for that thread;
// setTip and publishMenu only queue work, so the window's thread may call
// them while the bus thread waits in the menu for the window's items.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/cursor.h"
#include "platform/notify/bus_thread.h"
#include "platform/notify/dbus_menu.h"
#include "platform/notify/popup_menu.h"
#include "platform/thread_annotations.h"
#include "platform/window_messages.h"

namespace quillora::platform::notify {

struct TrayIcon {
    WindowHandle window = 0;
    std::uint32_t iconId = 0;
    std::uint32_t callbackMessage = 0;
    std::string tip;  // UTF-8
};

class StatusNotifierItem {
  public:
    enum class Added {
        kNo,          // no session bus, or an icon is already served
        kWaiting,     // exported; no watcher yet, registered when one comes
        kRegistered,  // a panel shows it
    };

    static constexpr const char* kPath = "/StatusNotifierItem";
    // The icon's name in the hicolor theme and the item's Id.
    static constexpr const char* kIconName = "quillora";

    static StatusNotifierItem& instance();

    // Exports the icon and registers it with the watcher if there is one.
    Added add(const TrayIcon& icon);
    bool serves(WindowHandle window, std::uint32_t iconId) const;
    void setTip(std::string tip);
    void remove();
    // Where the menu handed to publishMenu is to be shown.
    struct MenuPlace {
        bool byPanel = false;  // else by the caller, as a menu of its own
        // The panel's click, when it said where that was; else the caller's
        // own point (the pointer).
        std::optional<ScreenPosition> at;
    };
    // Hands the icon's menu to the panel. The caller shows it itself when no
    // panel shows the icon, or when the panel asked for it with a click.
    MenuPlace publishMenu(std::vector<MenuItem> items, WindowHandle owner);

    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  private:
    StatusNotifierItem();
    std::optional<TrayIcon> icon() const;
    sd_bus* bus() const { return thread_.bus(); }

    // The bus thread's:
    bool exportItem();
    void unexportItem();
    bool registerWithWatcher(bool wait);
    void setRegistered(bool registered);
    void postToWindow(std::uint32_t event) const;
    // A click that asks for the menu: noted for the next publishMenu, then
    // posted. Answers the call.
    int askForMenu(sd_bus_message* call, std::uint32_t event);
    static int onWatcherOwner(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int onActivate(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onSecondaryActivate(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onContextMenu(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onScroll(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onProperty(sd_bus* bus, const char* path, const char* interface,
                          const char* property, sd_bus_message* reply, void* self,
                          sd_bus_error* error);

    mutable platform::Mutex mutex_;
    std::optional<TrayIcon> icon_ GUARDED_BY(mutex_);
    bool registered_ GUARDED_BY(mutex_) = false;  // a watcher has the item
    // A panel's click that asked for the menu and was not answered yet; its
    // point when the panel knew it.
    std::optional<std::optional<ScreenPosition>> menuClick_ GUARDED_BY(mutex_);
    DbusMenu menu_;
    // The bus thread's:
    std::string busName_;
    sd_bus_slot* item_ = nullptr;
    sd_bus_slot* watcherMatch_ = nullptr;
    BusThread thread_;  // last: stops first
};

}  // namespace quillora::platform::notify
