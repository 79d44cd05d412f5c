/*
 * Serves org.freedesktop.login1 on a BusThread. A manager object resolves GetSession and
 * GetSessionByPID to the single session path. A session object offers Lock(), the LockedHint
 * property and the Lock/Unlock signals. The handlers run on the bus thread and record into fields
 * guarded by mutex_, which the test's thread reads through the accessors. Signals and property
 * changes go through bus_.run, so they happen on the connection's own thread.
 */
#include "tests/desktop/bus/recording_login_manager.h"

namespace quillora::testing {
namespace {

constexpr const char* kName = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";

}  // namespace

RecordingLoginManager::RecordingLoginManager(const std::string& address) : bus_(address) {
    // Static so the tables stay valid for as long as the objects are registered.
    static const sd_bus_vtable kManagerVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("GetSession", "s", "o", &RecordingLoginManager::onGetSession, 0),
        SD_BUS_METHOD("GetSessionByPID", "u", "o", &RecordingLoginManager::onGetSessionByPid, 0),
        SD_BUS_VTABLE_END,
    };
    // EMITS_CHANGE lets sd_bus_emit_properties_changed include LockedHint's new value, read
    // through onLockedHint.
    static const sd_bus_vtable kSessionVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Lock", "", "", &RecordingLoginManager::onLock, 0),
        SD_BUS_PROPERTY("LockedHint", "b", &RecordingLoginManager::onLockedHint, 0,
                        SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
        SD_BUS_SIGNAL("Lock", "", 0),
        SD_BUS_SIGNAL("Unlock", "", 0),
        SD_BUS_VTABLE_END,
    };
    bus_.run([this](sd_bus* bus) {
        // Objects are registered before the name is requested, so a caller that finds the name
        // finds the objects. The && stops at the first failure, leaving started_ false.
        started_ = sd_bus_add_object_vtable(bus, &manager_, kManagerPath, kManager, kManagerVtable,
                                            this) >= 0 &&
                   sd_bus_add_object_vtable(bus, &session_, kSessionPath, kSession, kSessionVtable,
                                            this) >= 0 &&
                   sd_bus_request_name(bus, kName, 0) >= 0;
    });
}

RecordingLoginManager::~RecordingLoginManager() {
    bus_.run([this](sd_bus* bus) {
        // Given back before we go, so a case that wants no login manager
        // finds the name free at once.
        (void)sd_bus_release_name(bus, kName);
        // Slots are unrefed on the bus thread, which owns the connection; bus_ is destroyed after
        // this body and joins its thread.
        sd_bus_slot_unref(manager_);
        sd_bus_slot_unref(session_);
    });
}

int RecordingLoginManager::lockCalls() const {
    platform::MutexLock lock(mutex_);
    return lockCalls_;
}

std::vector<std::string> RecordingLoginManager::lookups() const {
    platform::MutexLock lock(mutex_);
    return lookups_;
}

void RecordingLoginManager::refuseLocks(bool refuse) {
    platform::MutexLock lock(mutex_);
    refuse_ = refuse;
}

void RecordingLoginManager::emitLock() {
    bus_.run(
        [](sd_bus* bus) { (void)sd_bus_emit_signal(bus, kSessionPath, kSession, "Lock", ""); });
}

void RecordingLoginManager::emitUnlock() {
    bus_.run(
        [](sd_bus* bus) { (void)sd_bus_emit_signal(bus, kSessionPath, kSession, "Unlock", ""); });
}

void RecordingLoginManager::setLockedHint(bool locked) {
    {
        platform::MutexLock lock(mutex_);
        // Stored before the signal goes out, so a peer that reads LockedHint on hearing it sees
        // the new value.
        lockedHint_ = locked;
    }
    // Only the property's name is passed; sd-bus fetches the value through onLockedHint on the bus
    // thread, which takes mutex_.
    bus_.run([](sd_bus* bus) {
        (void)sd_bus_emit_properties_changed(bus, kSessionPath, kSession, "LockedHint", nullptr);
    });
}

int RecordingLoginManager::onGetSession(sd_bus_message* message, void* self, sd_bus_error* error) {
    auto* manager = static_cast<RecordingLoginManager*>(self);
    const char* id = nullptr;
    // A negative return makes sd-bus answer with an error derived from the errno.
    if (sd_bus_message_read(message, "s", &id) < 0) return -EINVAL;
    {
        platform::MutexLock lock(manager->mutex_);
        // Recorded before the id is checked, so unknown ids appear in lookups() too, as
        // "GetSession c9".
        manager->lookups_.push_back(std::string("GetSession ") + id);
    }
    if (std::string(id) != kSessionId) {
        // sd_bus_error_setf returns a negative errno, so sd-bus sends this named error instead of
        // a reply.
        return sd_bus_error_setf(error, "org.freedesktop.login1.NoSuchSession",
                                 "No session '%s' known", id);
    }
    return sd_bus_reply_method_return(message, "o", kSessionPath);
}

int RecordingLoginManager::onGetSessionByPid(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* manager = static_cast<RecordingLoginManager*>(self);
    std::uint32_t pid = 0;
    if (sd_bus_message_read(message, "u", &pid) < 0) return -EINVAL;
    {
        platform::MutexLock lock(manager->mutex_);
        // Any pid resolves to the one session; only the record tells which pid asked.
        manager->lookups_.push_back("GetSessionByPID " + std::to_string(pid));
    }
    return sd_bus_reply_method_return(message, "o", kSessionPath);
}

int RecordingLoginManager::onLock(sd_bus_message* message, void* self, sd_bus_error* error) {
    auto* manager = static_cast<RecordingLoginManager*>(self);
    bool refuse = false;
    {
        platform::MutexLock lock(manager->mutex_);
        // The call is counted even when refused, and refuse_ is copied so the answer is sent
        // outside the lock.
        ++manager->lockCalls_;
        refuse = manager->refuse_;
    }
    if (refuse) {
        // The session's log line for a refusal quotes this error name and message.
        return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "The test says no");
    }
    return sd_bus_reply_method_return(message, "");
}

int RecordingLoginManager::onLockedHint(sd_bus*, const char*, const char*, const char*,
                                        sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* manager = static_cast<RecordingLoginManager*>(self);
    platform::MutexLock lock(manager->mutex_);
    // sd-bus reads a "b" argument as an int, hence 1 or 0.
    return sd_bus_message_append(reply, "b", manager->lockedHint_ ? 1 : 0);
}

}  // namespace quillora::testing
