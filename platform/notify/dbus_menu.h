// The tray icon's menu as a com.canonical.dbusmenu object, which a panel
// reads and shows in place of a menu of our own.
//
// The items are what the icon's window last handed to trackPopupMenu; a
// click on one reaches that window as WM_COMMAND with the item's id, as a
// choice in a popup menu does. A panel may ask for the layout before any
// click has made the window build its menu: the object then asks the window
// for it (through `requestItems`, which posts the icon's context-menu event)
// and waits a little for it before answering.
//
// Owned by the StatusNotifierItem. export, unexport and announce run on its
// bus thread, as do the handlers of the calls; publish may be called from
// any thread (the window's), and never waits for the bus thread, which may
// itself be waiting for those items.
#pragma once

#include <systemd/sd-bus.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/notify/popup_menu.h"
#include "platform/thread_annotations.h"
#include "platform/window_messages.h"

namespace quillora::platform::notify {

class DbusMenu {
  public:
    static constexpr const char* kPath = "/MenuBar";

    explicit DbusMenu(std::function<void()> requestItems);
    ~DbusMenu();
    DbusMenu(const DbusMenu&) = delete;
    DbusMenu& operator=(const DbusMenu&) = delete;

    // A negative errno when the object cannot be exported.
    int exportOn(sd_bus* bus);
    // Drops the object and forgets the items.
    void unexport();
    // Emits LayoutUpdated when items came since the last announcement.
    void announce(sd_bus* bus);

    void publish(std::vector<MenuItem> items, WindowHandle owner);

  private:
    struct Snapshot {
        std::uint32_t revision = 0;
        std::vector<MenuItem> items;
        WindowHandle owner = 0;
    };

    Snapshot snapshot() const;
    // The items, asking the window for them first when there are none yet.
    Snapshot itemsAfterWaiting();
    static bool has(const Snapshot& menu, std::int32_t id);

    static int onGetLayout(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onGetGroupProperties(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onEvent(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onEventGroup(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onAboutToShow(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onAboutToShowGroup(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onProperty(sd_bus* bus, const char* path, const char* interface,
                          const char* property, sd_bus_message* reply, void* self,
                          sd_bus_error* error);
    // Posts the click to the owner; false for an id the menu does not have.
    bool click(std::int32_t id, const char* event);

    const std::function<void()> requestItems_;
    mutable platform::Mutex mutex_;
    std::condition_variable published_;
    std::uint32_t revision_ GUARDED_BY(mutex_) = 0;
    std::vector<MenuItem> items_ GUARDED_BY(mutex_);
    WindowHandle owner_ GUARDED_BY(mutex_) = 0;
    // The bus thread's:
    std::uint32_t announced_ = 0;
    sd_bus_slot* slot_ = nullptr;
};

}  // namespace quillora::platform::notify
