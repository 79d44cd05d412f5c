// A stand-in for the login manager (org.freedesktop.login1) on a bus given
// by address, a private dbus-daemon standing in for the system bus: one
// session, found by its id or by any process id, whose Lock() calls it
// counts, and which emits Lock/Unlock and changes its LockedHint when told.
//
// Made and destroyed on the test's main thread, which owns it. Its own
// thread owns its bus connection and answers the calls; every method may
// be called from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/thread_annotations.h"
#include "tests/desktop/bus/bus_thread.h"

namespace quillora::testing {

class RecordingLoginManager {
  public:
    static constexpr const char* kSessionId = "c1";
    static constexpr const char* kSessionPath = "/org/freedesktop/login1/session/c1";

    // Owns the name once made, when started() says so.
    explicit RecordingLoginManager(const std::string& address);
    ~RecordingLoginManager();
    RecordingLoginManager(const RecordingLoginManager&) = delete;
    RecordingLoginManager& operator=(const RecordingLoginManager&) = delete;

    bool started() const { return started_; }
    int lockCalls() const;
    // The manager's methods called so far, each as "GetSession c1" or
    // "GetSessionByPID 1234".
    std::vector<std::string> lookups() const;
    // Lock() answers with an access error from now on.
    void refuseLocks(bool refuse);

    void emitLock();
    void emitUnlock();
    // Changes LockedHint and announces it (PropertiesChanged with the value).
    void setLockedHint(bool locked);

  private:
    static int onGetSession(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onGetSessionByPid(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onLock(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onLockedHint(sd_bus* bus, const char* path, const char* interface,
                            const char* property, sd_bus_message* reply, void* self,
                            sd_bus_error* error);

    mutable platform::Mutex mutex_;
    int lockCalls_ GUARDED_BY(mutex_) = 0;
    std::vector<std::string> lookups_ GUARDED_BY(mutex_);
    bool refuse_ GUARDED_BY(mutex_) = false;
    bool lockedHint_ GUARDED_BY(mutex_) = false;
    bool started_ = false;
    sd_bus_slot* manager_ = nullptr;  // the bus thread's
    sd_bus_slot* session_ = nullptr;  // the bus thread's
    BusThread bus_;                   // last: its thread stops before the rest goes
};

}  // namespace quillora::testing
