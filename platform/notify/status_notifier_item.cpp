/*
 * Exports the notification-area icon as a StatusNotifierItem object on the session bus and answers
 * the panel's property reads and clicks. add, remove and the destructor run exportItem and
 * unexportItem on the BusThread and wait for them; setTip and publishMenu change the shared icon_,
 * registered_ and menuClick_ under mutex_ and only post work. The panel's clicks arrive as bus
 * callbacks on that thread, note whether and where a menu was asked for, and are posted to the
 * icon's window; the window's next publishMenu picks up that note to decide who draws the menu.
 * Registration with the watcher goes through TrayClaim, so the icon is shown either here or in an
 * X tray.
 */
#include "platform/notify/status_notifier_item.h"

#include <string_view>
#include <utility>

#include "platform/notify/tray_claim.h"
#include "platform/notify/tray_icon_pixels.h"

namespace quillora::platform::notify {
namespace {

constexpr const char* kInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// Builds the array of (width, height, ARGB bytes) structs, one per entry of kTrayIconPixels. Each
// step runs only while r is non-negative, so the first failure skips the rest and is returned. For
// example, a 16 by 16 entry carries 16*16*4 = 1024 bytes.
int appendPixmaps(sd_bus_message* m) {
    int r = sd_bus_message_open_container(m, 'a', "(iiay)");
    for (const IconPixels& icon : kTrayIconPixels) {
        if (r >= 0) r = sd_bus_message_open_container(m, 'r', "iiay");
        if (r >= 0) r = sd_bus_message_append(m, "ii", icon.width, icon.height);
        if (r >= 0) {
            r = sd_bus_message_append_array(m, 'y', icon.argb,
                                            static_cast<std::size_t>(icon.width * icon.height * 4));
        }
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// ToolTip: (icon name, icon pixmaps, title, description).
int appendToolTip(sd_bus_message* m, const std::string& tip) {
    // The tooltip's title is the icon's tip and its description stays empty; the pixmaps inside it
    // are the same ones IconPixmap returns.
    int r = sd_bus_message_open_container(m, 'r', "sa(iiay)ss");
    if (r >= 0) r = sd_bus_message_append(m, "s", StatusNotifierItem::kIconName);
    if (r >= 0) r = appendPixmaps(m);
    if (r >= 0) r = sd_bus_message_append(m, "ss", tip.c_str(), "");
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

}  // namespace

StatusNotifierItem& StatusNotifierItem::instance() {
    static StatusNotifierItem item;
    return item;
}

// The menu's callback posts WM_CONTEXTMENU to the icon's window; the hook given to thread_ hands
// the thread's bus to menu_.announce.
StatusNotifierItem::StatusNotifierItem()
    : menu_([this] { postToWindow(kWmContextMenu); }),
      thread_([this](sd_bus* bus) { menu_.announce(bus); }) {}

StatusNotifierItem::~StatusNotifierItem() {
    // Drops the objects, the bus name and the claim on the bus thread before the members go.
    thread_.runAndWait([this] { unexportItem(); });
}

std::optional<TrayIcon> StatusNotifierItem::icon() const {
    platform::MutexLock lock(mutex_);
    return icon_;
}

StatusNotifierItem::Added StatusNotifierItem::add(const TrayIcon& icon) {
    Added added = Added::kNo;
    // Runs on the bus thread while the caller blocks. kNo comes back without a bus or while an
    // icon is already served. icon_ is set before exporting so that property reads during
    // registration already see the tip.
    thread_.runAndWait([&] {
        if (bus() == nullptr) return;
        {
            platform::MutexLock lock(mutex_);
            if (icon_) return;
            icon_ = icon;
        }
        // A partial export is undone in full, which also clears icon_, so a later add can try
        // again.
        if (!exportItem()) {
            unexportItem();
            return;
        }
        // Waits for the watcher's answer. With no watcher the call fails and the item stays
        // exported as kWaiting, to be registered by onWatcherOwner when one appears.
        const bool registered = registerWithWatcher(true);
        setRegistered(registered);
        added = registered ? Added::kRegistered : Added::kWaiting;
    });
    return added;
}

bool StatusNotifierItem::serves(WindowHandle window, std::uint32_t iconId) const {
    const auto served = icon();
    return served && served->window == window && served->iconId == iconId;
}

void StatusNotifierItem::setTip(std::string tip) {
    {
        platform::MutexLock lock(mutex_);
        // An unchanged tip, or no icon at all, sends no signals.
        if (!icon_ || icon_->tip == tip) return;
        icon_->tip = std::move(tip);
    }
    thread_.post([this] {  // the title is the tip too
        // Skipped when the item was unexported meanwhile. Panels re-read Title and ToolTip, and
        // onProperty takes both from icon_.
        if (item_ == nullptr) return;
        (void)sd_bus_emit_signal(bus(), kPath, kInterface, "NewToolTip", "");
        (void)sd_bus_emit_signal(bus(), kPath, kInterface, "NewTitle", "");
    });
}

void StatusNotifierItem::remove() {
    thread_.runAndWait([this] { unexportItem(); });
}

StatusNotifierItem::MenuPlace StatusNotifierItem::publishMenu(std::vector<MenuItem> items,
                                                              WindowHandle owner) {
    // The outer optional says whether a panel's click asked for a menu; the inner one holds where
    // that click was.
    std::optional<std::optional<ScreenPosition>> click;
    {
        platform::MutexLock lock(mutex_);
        // The click is taken even when nothing is registered, so each click answers at most one
        // menu. With no icon or no watcher, the empty MenuPlace tells the caller to show the menu
        // at its own point.
        click = std::exchange(menuClick_, std::nullopt);
        if (!icon_ || !registered_) return {};
    }
    menu_.publish(std::move(items), owner);
    thread_.post([] {});  // the bus thread announces the new layout
    // No pending click means the panel draws the menu itself. A click, with or without a point,
    // means the caller draws it.
    if (!click) return {.byPanel = true, .at = std::nullopt};
    return {.byPanel = false, .at = *click};
}

bool StatusNotifierItem::exportItem() {
    static const sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Activate", "ii", "", &StatusNotifierItem::onActivate,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("SecondaryActivate", "ii", "", &StatusNotifierItem::onSecondaryActivate,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("ContextMenu", "ii", "", &StatusNotifierItem::onContextMenu,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Scroll", "is", "", &StatusNotifierItem::onScroll,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_PROPERTY("Category", "s", &StatusNotifierItem::onProperty, 0, 0),
        SD_BUS_PROPERTY("Id", "s", &StatusNotifierItem::onProperty, 0, 0),
        SD_BUS_PROPERTY("Title", "s", &StatusNotifierItem::onProperty, 0, 0),
        SD_BUS_PROPERTY("Status", "s", &StatusNotifierItem::onProperty, 0, 0),
        SD_BUS_PROPERTY("WindowId", "i", &StatusNotifierItem::onProperty, 0, 0),
        SD_BUS_PROPERTY("IconThemePath", "s", &StatusNotifierItem::onProperty, 0, 0),
        SD_BUS_PROPERTY("IconName", "s", &StatusNotifierItem::onProperty, 0, 0),
        SD_BUS_PROPERTY("IconPixmap", "a(iiay)", &StatusNotifierItem::onProperty, 0, 0),
        SD_BUS_PROPERTY("OverlayIconName", "s", &StatusNotifierItem::onProperty, 0, 0),
        SD_BUS_PROPERTY("AttentionIconName", "s", &StatusNotifierItem::onProperty, 0, 0),
        SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", &StatusNotifierItem::onProperty, 0, 0),
        SD_BUS_PROPERTY("ItemIsMenu", "b", &StatusNotifierItem::onProperty, 0, 0),
        SD_BUS_PROPERTY("Menu", "o", &StatusNotifierItem::onProperty, 0, 0),
        SD_BUS_SIGNAL("NewTitle", "", 0),
        SD_BUS_SIGNAL("NewIcon", "", 0),
        SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
        SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
        SD_BUS_SIGNAL("NewToolTip", "", 0),
        SD_BUS_SIGNAL("NewStatus", "s", 0),
        SD_BUS_VTABLE_END,
    };
    // Each export gets a new name, so a name released by an earlier remove is not taken again. In
    // process 4242 the first add takes org.kde.StatusNotifierItem-4242-1 and the next one -2.
    static int serial = 0;
    busName_ =
        "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    // Stops at the first failure; add then undoes whatever was made with unexportItem. The match
    // receives every NameOwnerChanged, and onWatcherOwner keeps only the watcher's.
    return sd_bus_request_name(bus(), busName_.c_str(), 0) >= 0 &&
           sd_bus_add_object_vtable(bus(), &item_, kPath, kInterface, kVtable, this) >= 0 &&
           menu_.exportOn(bus()) >= 0 &&
           sd_bus_match_signal(bus(), &watcherMatch_, "org.freedesktop.DBus",
                               "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                               &StatusNotifierItem::onWatcherOwner, this) >= 0;
}

void StatusNotifierItem::unexportItem() {
    // Each slot is reset to the null that sd_bus_slot_unref returns, and the name is released only
    // when one was taken. After a partial export, or a second call, these steps undo only what
    // exists.
    watcherMatch_ = sd_bus_slot_unref(watcherMatch_);
    item_ = sd_bus_slot_unref(item_);
    menu_.unexport();
    if (bus() != nullptr && !busName_.empty()) {
        (void)sd_bus_release_name(bus(), busName_.c_str());
        busName_.clear();
    }
    // Gives up the claim so an X tray may dock the icon, then clears the shared state, including a
    // click still waiting for its menu.
    TrayClaim::instance().release(TrayClaim::Holder::kStatusNotifierItem);
    platform::MutexLock lock(mutex_);
    icon_.reset();
    registered_ = false;
    menuClick_.reset();
}

void StatusNotifierItem::setRegistered(bool registered) {
    // Losing the watcher also gives up the claim, so an X tray may take the icon while no panel
    // shows it.
    if (!registered) TrayClaim::instance().release(TrayClaim::Holder::kStatusNotifierItem);
    platform::MutexLock lock(mutex_);
    registered_ = registered;
}

// Registering by bus name: the watcher finds the item at kPath under it.
// A watcher that comes later is told without waiting for its answer, as
// that happens within the bus thread's handling of the bus.
// An icon an X tray has docked stays there: the panel would show it twice.
bool StatusNotifierItem::registerWithWatcher(bool wait) {
    constexpr auto kItem = TrayClaim::Holder::kStatusNotifierItem;
    // While an X tray holds the claim, the watcher is never called.
    if (!TrayClaim::instance().claim(kItem)) return false;
    int r = 0;
    // With no reply handler, r says only whether the call was queued, so the item counts as
    // registered before the watcher answers.
    if (!wait) {
        r = sd_bus_call_method_async(bus(), nullptr, kWatcher, kWatcherPath, kWatcher,
                                     "RegisterStatusNotifierItem", nullptr, nullptr, "s",
                                     busName_.c_str());
    } else {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        r = sd_bus_call_method(bus(), kWatcher, kWatcherPath, kWatcher,
                               "RegisterStatusNotifierItem", &error, nullptr, "s",
                               busName_.c_str());
        sd_bus_error_free(&error);
    }
    // A failed call hands the claim back, so a tray may take it.
    if (r < 0) TrayClaim::instance().release(kItem);
    return r >= 0;
}

void StatusNotifierItem::postToWindow(std::uint32_t event) const {
    // Nothing is posted once the icon is gone. Otherwise wParam carries iconId and lParam the
    // event.
    if (const auto served = icon()) {
        (void)postMessage(served->window, served->callbackMessage, served->iconId, event);
    }
}

// NameOwnerChanged(name, old owner, new owner): a watcher took the name.
int StatusNotifierItem::onWatcherOwner(sd_bus_message* signal, void* self, sd_bus_error*) {
    const char* name = nullptr;
    const char* previous = nullptr;
    const char* owner = nullptr;
    // A signal that cannot be read is ignored.
    if (sd_bus_message_read(signal, "sss", &name, &previous, &owner) < 0) return 0;
    auto* item = static_cast<StatusNotifierItem*>(self);
    // Only the watcher's name matters, and only while the item is exported. An empty new owner
    // means the watcher left, so registered_ becomes false and the claim is freed.
    if (std::string_view(name) != kWatcher || item->item_ == nullptr) return 0;
    // A watcher that left takes its panel with it: until the next one comes
    // the window shows its menu itself.
    item->setRegistered(*owner != '\0' && item->registerWithWatcher(false));
    return 0;
}

// Activate(x, y) and ContextMenu(x, y) carry the click's point on the
// screen; some panels do not know it and send 0, 0 or negative numbers.
int StatusNotifierItem::askForMenu(sd_bus_message* call, std::uint32_t event) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::optional<ScreenPosition> at;
    // A point is kept only when neither number is negative and they are not both zero: (1200, 0)
    // is kept, while (0, 0) and (-5, 300) are not.
    if (sd_bus_message_read(call, "ii", &x, &y) >= 0 && x >= 0 && y >= 0 && (x != 0 || y != 0)) {
        at = ScreenPosition{x, y};
    }
    {
        platform::MutexLock lock(mutex_);
        // Noted before the window is told, so its publishMenu finds it. An engaged outer optional
        // with no point still makes the caller draw the menu, at its own point.
        menuClick_ = at;
    }
    postToWindow(event);
    return sd_bus_reply_method_return(call, "");
}

int StatusNotifierItem::onActivate(sd_bus_message* call, void* self, sd_bus_error*) {
    return static_cast<StatusNotifierItem*>(self)->askForMenu(call, kWmLButtonUp);
}

// A middle click, which the Windows icon's window gets as WM_MBUTTONUP and
// no menu follows.
int StatusNotifierItem::onSecondaryActivate(sd_bus_message* call, void* self, sd_bus_error*) {
    static_cast<StatusNotifierItem*>(self)->postToWindow(kWmMButtonUp);
    return sd_bus_reply_method_return(call, "");
}

int StatusNotifierItem::onContextMenu(sd_bus_message* call, void* self, sd_bus_error*) {
    return static_cast<StatusNotifierItem*>(self)->askForMenu(call, kWmContextMenu);
}

// The icon has no use for the wheel.
int StatusNotifierItem::onScroll(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "");
}

int StatusNotifierItem::onProperty(sd_bus*, const char*, const char*, const char* property,
                                   sd_bus_message* reply, void* self, sd_bus_error*) {
    // The tip is copied once under the lock; after remove it is empty.
    const std::string tip = static_cast<StatusNotifierItem*>(self)->icon().value_or(TrayIcon{}).tip;
    const std::string_view name(property);
    if (name == "Category") return sd_bus_message_append(reply, "s", "ApplicationStatus");
    if (name == "Id" || name == "IconName") return sd_bus_message_append(reply, "s", kIconName);
    if (name == "Title") return sd_bus_message_append(reply, "s", tip.c_str());
    if (name == "Status") return sd_bus_message_append(reply, "s", "Active");
    if (name == "WindowId") return sd_bus_message_append(reply, "i", 0);
    if (name == "IconPixmap") return appendPixmaps(reply);
    if (name == "ToolTip") return appendToolTip(reply, tip);
    // Any click shows the menu, as on Windows: a panel that can opens it
    // itself, the others ask with Activate or ContextMenu.
    if (name == "ItemIsMenu") return sd_bus_message_append(reply, "b", 1);
    // The DbusMenu's object path, from which the panel reads the items.
    if (name == "Menu") return sd_bus_message_append(reply, "o", DbusMenu::kPath);
    return sd_bus_message_append(reply, "s", "");  // no theme path, overlay or attention icon
}

}  // namespace quillora::platform::notify
