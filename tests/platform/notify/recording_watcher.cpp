/*
 * Serves a minimal StatusNotifierWatcher on a BusThread: the constructor and destructor add and
 * remove its object and name on the bus thread, the callbacks run there too, and the mutex lets
 * items() read the recorded registrations from any thread.
 */
#include "tests/platform/notify/recording_watcher.h"

#include <string_view>

namespace quillora::testing {
namespace {

constexpr const char* kName = "org.kde.StatusNotifierWatcher";
constexpr const char* kPath = "/StatusNotifierWatcher";

}  // namespace

RecordingWatcher::RecordingWatcher(const std::string& address) : bus_(address) {
    static const sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", &RecordingWatcher::onRegisterItem, 0),
        SD_BUS_METHOD("RegisterStatusNotifierHost", "s", "", &RecordingWatcher::onRegisterHost, 0),
        SD_BUS_PROPERTY("RegisteredStatusNotifierItems", "as", &RecordingWatcher::onProperty, 0, 0),
        SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", &RecordingWatcher::onProperty, 0, 0),
        SD_BUS_PROPERTY("ProtocolVersion", "i", &RecordingWatcher::onProperty, 0, 0),
        SD_BUS_SIGNAL("StatusNotifierItemRegistered", "s", 0),
        SD_BUS_VTABLE_END,
    };
    // started_ is true only if both the object and the name were taken; a failure leaves it false
    // for the test to check.
    bus_.run([this](sd_bus* bus) {
        started_ = sd_bus_add_object_vtable(bus, &slot_, kPath, kName, kVtable, this) >= 0 &&
                   sd_bus_request_name(bus, kName, 0) >= 0;
    });
}

RecordingWatcher::~RecordingWatcher() {
    // Runs on the bus thread before bus_, declared last, is destroyed and stops that thread.
    bus_.run([this](sd_bus* bus) {
        (void)sd_bus_release_name(bus, kName);
        sd_bus_slot_unref(slot_);
    });
}

std::vector<std::string> RecordingWatcher::items() const {
    platform::MutexLock lock(mutex_);
    return items_;
}

int RecordingWatcher::onRegisterItem(sd_bus_message* call, void* self, sd_bus_error*) {
    const char* service = nullptr;
    const int r = sd_bus_message_read(call, "s", &service);
    if (r < 0) return r;
    std::string item = service;
    // An argument starting with '/' is a path, so the caller's unique name goes in front: sender
    // ":1.5" registering "/StatusNotifierItem" is recorded as ":1.5 /StatusNotifierItem".
    if (item.rfind('/', 0) == 0) item = std::string(sd_bus_message_get_sender(call)) + " " + item;
    auto* watcher = static_cast<RecordingWatcher*>(self);
    {
        // The lock is released before the signal and reply are sent.
        platform::MutexLock lock(watcher->mutex_);
        watcher->items_.push_back(item);
    }
    (void)sd_bus_emit_signal(sd_bus_message_get_bus(call), kPath, kName,
                             "StatusNotifierItemRegistered", "s", item.c_str());
    return sd_bus_reply_method_return(call, "");
}

int RecordingWatcher::onRegisterHost(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "");
}

// One getter serves all three properties; any name other than the two checked first gets the item
// list.
int RecordingWatcher::onProperty(sd_bus*, const char*, const char*, const char* property,
                                 sd_bus_message* reply, void* self, sd_bus_error*) {
    const std::string_view name(property);
    if (name == "IsStatusNotifierHostRegistered") return sd_bus_message_append(reply, "b", 1);
    if (name == "ProtocolVersion") return sd_bus_message_append(reply, "i", 0);
    // r carries the first failure: once negative, no more items are appended, the container is not
    // closed and that code is returned.
    int r = sd_bus_message_open_container(reply, 'a', "s");
    for (const std::string& item : static_cast<RecordingWatcher*>(self)->items()) {
        if (r >= 0) r = sd_bus_message_append(reply, "s", item.c_str());
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
}

}  // namespace quillora::testing
