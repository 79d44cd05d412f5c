/*
 * Serves the tray menu from snapshots of published items. publish, on any thread, replaces the
 * items under the mutex, bumps the revision and signals published_. The handlers copy a Snapshot
 * and build replies from it without holding the mutex. Layout, group-property and root show calls
 * that find no items call requestItems and wait up to 800 ms for a publish. Clicks go to the owner
 * window as posted kWmCommand messages; announce emits LayoutUpdated once per new revision.
 */
#include "platform/notify/dbus_menu.h"

#include <chrono>
#include <string_view>
#include <utility>

namespace quillora::platform::notify {
namespace {

constexpr const char* kInterface = "com.canonical.dbusmenu";
// Long enough for the window's thread to build its menu, short enough that
// a panel asking for it does not give up first.
constexpr auto kItemsWait = std::chrono::milliseconds(800);

// One layout node, (ia{sv}av): the root (id 0) holds the items as children;
// an item has its label, is enabled and visible, and has no children.
int appendNode(sd_bus_message* m, std::int32_t id, const MenuItem* item,
               const std::vector<MenuItem>& children) {
    // Each step runs only while r is non-negative, so the first failure is returned; callers then
    // unref the reply unsent.
    int r = sd_bus_message_open_container(m, 'r', "ia{sv}av");
    if (r >= 0) r = sd_bus_message_append(m, "i", id);
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
    if (r >= 0 && item == nullptr) {
        r = sd_bus_message_append(m, "{sv}", "children-display", "s", "submenu");
    } else if (r >= 0) {
        r = sd_bus_message_append(m, "{sv}{sv}{sv}", "label", "s", item->text.c_str(), "enabled",
                                  "b", 1, "visible", "b", 1);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "v");
    for (const MenuItem& child : children) {
        // Each child is wrapped in a variant of the node type and recursed into with no children,
        // so the tree is two levels deep.
        if (r >= 0) r = sd_bus_message_open_container(m, 'v', "(ia{sv}av)");
        if (r >= 0) r = appendNode(m, static_cast<std::int32_t>(child.id), &child, {});
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

const MenuItem* find(const std::vector<MenuItem>& items, std::int32_t id) {
    for (const MenuItem& item : items) {
        // When two items share an id, the first wins.
        if (static_cast<std::int32_t>(item.id) == id) return &item;
    }
    return nullptr;
}

// Reads the ids of an "ai" argument.
int readIds(sd_bus_message* call, std::vector<std::int32_t>& ids) {
    const void* data = nullptr;
    std::size_t size = 0;
    // The size is in bytes: ids 3 and 7 give 8 bytes and two ids.
    const int r = sd_bus_message_read_array(call, 'i', &data, &size);
    if (r < 0) return r;
    const auto* values = static_cast<const std::int32_t*>(data);
    ids.assign(values, values + size / sizeof(std::int32_t));
    return 0;
}

int replyWithErrors(sd_bus_message* call, const char* prefix,
                    const std::vector<std::int32_t>& bad) {
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(call, &reply);
    // AboutToShowGroup's prefix "ai" with count 0 puts an empty array first; EventGroup passes
    // null and sends only the bad ids.
    if (r >= 0 && prefix != nullptr) r = sd_bus_message_append(reply, prefix, 0);
    if (r >= 0)
        r = sd_bus_message_append_array(reply, 'i', bad.data(), bad.size() * sizeof(bad[0]));
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

}  // namespace

DbusMenu::DbusMenu(std::function<void()> requestItems) : requestItems_(std::move(requestItems)) {}

DbusMenu::~DbusMenu() { unexport(); }

int DbusMenu::exportOn(sd_bus* bus) {
    // One static vtable serves every instance; `this`, passed as userdata, reaches each handler as
    // self.
    static const sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", &DbusMenu::onGetLayout,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", &DbusMenu::onGetGroupProperties,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Event", "isvu", "", &DbusMenu::onEvent, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", &DbusMenu::onEventGroup,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("AboutToShow", "i", "b", &DbusMenu::onAboutToShow,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", &DbusMenu::onAboutToShowGroup,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_PROPERTY("Version", "u", &DbusMenu::onProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("TextDirection", "s", &DbusMenu::onProperty, 0,
                        SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("Status", "s", &DbusMenu::onProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_PROPERTY("IconThemePath", "as", &DbusMenu::onProperty, 0,
                        SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
        SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
        SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
        SD_BUS_VTABLE_END,
    };
    // Unexporting first releases any earlier slot, so a second exportOn does not leave two objects
    // registered; it also clears the items.
    unexport();
    return sd_bus_add_object_vtable(bus, &slot_, kPath, kInterface, kVtable, this);
}

void DbusMenu::unexport() {
    slot_ = sd_bus_slot_unref(slot_);
    platform::MutexLock lock(mutex_);
    items_.clear();
    owner_ = 0;
    // Setting announced_ to the new revision means the emptied menu is never announced, while any
    // later publish gives a revision announce will signal.
    ++revision_;
    announced_ = revision_;
}

void DbusMenu::announce(sd_bus* bus) {
    const std::uint32_t revision = snapshot().revision;
    // Two publishes between announcements give a single signal carrying the later revision.
    if (slot_ == nullptr || revision == announced_) return;
    announced_ = revision;
    (void)sd_bus_emit_signal(bus, kPath, kInterface, "LayoutUpdated", "ui", revision, 0);
}

void DbusMenu::publish(std::vector<MenuItem> items, WindowHandle owner) {
    {
        platform::MutexLock lock(mutex_);
        items_ = std::move(items);
        owner_ = owner;
        ++revision_;
    }
    // Notified after the mutex is released, so a waiting handler can take the lock at once.
    published_.notify_all();
}

DbusMenu::Snapshot DbusMenu::snapshot() const {
    platform::MutexLock lock(mutex_);
    return {revision_, items_, owner_};
}

DbusMenu::Snapshot DbusMenu::itemsAfterWaiting() {
    if (Snapshot menu = snapshot(); !menu.items.empty()) return menu;
    // Called without the mutex, since publish from the window's thread needs it to answer.
    requestItems_();
    platform::MutexLock lock(mutex_);
    // If nothing is published within kItemsWait the reply goes out with whatever is there,
    // possibly empty. The predicate also covers a publish that came before the wait began.
    published_.wait_for(lock.unique(), kItemsWait, [this] {
        // Tells the thread-safety annotations that mutex_ is held, which wait_for guarantees when
        // it calls the predicate.
        mutex_.assertHeld();
        return !items_.empty();
    });
    return {revision_, items_, owner_};
}

bool DbusMenu::has(const Snapshot& menu, std::int32_t id) {
    // Id 0 is the root, present even with no items.
    return id == 0 || find(menu.items, id) != nullptr;
}

bool DbusMenu::click(std::int32_t id, const char* event) {
    const Snapshot menu = snapshot();
    const MenuItem* item = find(menu.items, id);
    if (id != 0 && item == nullptr) return false;
    // Only "clicked" posts a command; other event names for a known id are accepted and ignored,
    // and clicking the root posts nothing.
    if (item != nullptr && std::string_view(event) == "clicked") {
        (void)postMessage(menu.owner, kWmCommand, item->id, 0);
    }
    return true;
}

// GetLayout(parentId, recursionDepth, propertyNames) -> (revision, layout).
// Every property is sent whatever the names asked for, which the protocol
// allows.
int DbusMenu::onGetLayout(sd_bus_message* call, void* self, sd_bus_error* error) {
    std::int32_t parent = 0;
    std::int32_t depth = -1;
    int r = sd_bus_message_read(call, "ii", &parent, &depth);
    if (r < 0) return r;
    const Snapshot menu = static_cast<DbusMenu*>(self)->itemsAfterWaiting();
    if (!has(menu, parent)) return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "no item");
    sd_bus_message* reply = nullptr;
    r = sd_bus_message_new_method_return(call, &reply);
    if (r >= 0) r = sd_bus_message_append(reply, "u", menu.revision);
    if (r >= 0 && parent == 0) {
        // Depth 0 asks for the root alone; any other depth, -1 included, gets every item.
        r = appendNode(reply, 0, nullptr, depth == 0 ? std::vector<MenuItem>{} : menu.items);
    } else if (r >= 0) {
        // A non-root parent is sent as one node without children.
        r = appendNode(reply, parent, find(menu.items, parent), {});
    }
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

// GetGroupProperties(ids, propertyNames) -> a(id, properties); ids the menu
// does not have are left out.
int DbusMenu::onGetGroupProperties(sd_bus_message* call, void* self, sd_bus_error*) {
    std::vector<std::int32_t> ids;
    int r = readIds(call, ids);
    if (r < 0) return r;
    const Snapshot menu = static_cast<DbusMenu*>(self)->itemsAfterWaiting();
    sd_bus_message* reply = nullptr;
    r = sd_bus_message_new_method_return(call, &reply);
    if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
    for (const std::int32_t id : ids) {
        const MenuItem* item = find(menu.items, id);
        // Unknown ids are skipped; after a failed append every remaining id is skipped too and the
        // error is returned.
        if (item == nullptr || r < 0) continue;
        // The 3 is the number of dict entries that follow.
        r = sd_bus_message_append(reply, "(ia{sv})", id, 3, "label", "s", item->text.c_str(),
                                  "enabled", "b", 1, "visible", "b", 1);
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

// Event(id, eventId, data, timestamp).
int DbusMenu::onEvent(sd_bus_message* call, void* self, sd_bus_error* error) {
    std::int32_t id = 0;
    const char* event = nullptr;
    const int r = sd_bus_message_read(call, "is", &id, &event);
    if (r < 0) return r;
    if (!static_cast<DbusMenu*>(self)->click(id, event)) {
        // An unknown id becomes InvalidArgs; a known id, or the root, gets an empty reply whatever
        // the event.
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "no item");
    }
    return sd_bus_reply_method_return(call, "");
}

// EventGroup(a(id, eventId, data, timestamp)) -> the ids not found.
int DbusMenu::onEventGroup(sd_bus_message* call, void* self, sd_bus_error*) {
    std::vector<std::int32_t> bad;
    int r = sd_bus_message_enter_container(call, 'a', "(isvu)");
    // Entering a struct returns 0 at the array's end, ending the loop with r 0; a negative r from
    // any step ends it and is returned.
    while (r > 0) {
        r = sd_bus_message_enter_container(call, 'r', "isvu");
        if (r <= 0) break;
        std::int32_t id = 0;
        const char* event = nullptr;
        r = sd_bus_message_read(call, "is", &id, &event);
        if (r >= 0) r = sd_bus_message_skip(call, "vu");
        if (r >= 0) r = sd_bus_message_exit_container(call);
        // Unknown ids are collected for the reply rather than failing the whole group.
        if (r >= 0 && !static_cast<DbusMenu*>(self)->click(id, event)) bad.push_back(id);
    }
    if (r < 0) return r;
    return replyWithErrors(call, nullptr, bad);
}

// AboutToShow(id) -> whether the layout must be read again: never, as new
// items are announced with LayoutUpdated.
int DbusMenu::onAboutToShow(sd_bus_message* call, void* self, sd_bus_error* error) {
    std::int32_t id = 0;
    const int r = sd_bus_message_read(call, "i", &id);
    if (r < 0) return r;
    auto* menu = static_cast<DbusMenu*>(self);
    // Only the root makes the call wait for items; other ids are checked against the current
    // snapshot.
    const Snapshot now = id == 0 ? menu->itemsAfterWaiting() : menu->snapshot();
    if (!has(now, id)) return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "no item");
    return sd_bus_reply_method_return(call, "b", 0);
}

// AboutToShowGroup(ids) -> (ids to read again: none, ids not found).
int DbusMenu::onAboutToShowGroup(sd_bus_message* call, void* self, sd_bus_error*) {
    std::vector<std::int32_t> ids;
    const int r = readIds(call, ids);
    if (r < 0) return r;
    auto* menu = static_cast<DbusMenu*>(self);
    bool root = false;
    // Ids {0, 5}, with 5 still unknown after the wait, reply with an empty first array and {5}.
    for (const std::int32_t id : ids) root = root || id == 0;
    const Snapshot now = root ? menu->itemsAfterWaiting() : menu->snapshot();
    std::vector<std::int32_t> bad;
    for (const std::int32_t id : ids) {
        if (!has(now, id)) bad.push_back(id);
    }
    return replyWithErrors(call, "ai", bad);
}

int DbusMenu::onProperty(sd_bus*, const char*, const char*, const char* property,
                         sd_bus_message* reply, void*, sd_bus_error*) {
    const std::string_view name(property);
    // Version 3, left-to-right text and a normal status; the remaining property, IconThemePath, is
    // an empty string array.
    if (name == "Version") return sd_bus_message_append(reply, "u", 3u);
    if (name == "TextDirection") return sd_bus_message_append(reply, "s", "ltr");
    if (name == "Status") return sd_bus_message_append(reply, "s", "normal");
    return sd_bus_message_append(reply, "as", 0);
}

}  // namespace quillora::platform::notify
