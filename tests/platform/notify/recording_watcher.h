// A stand-in for a panel's StatusNotifierWatcher on a bus given by address
// (the test's private session bus): it owns org.kde.StatusNotifierWatcher,
// says a host is registered, and records the items that register, each as
// the bus name to reach it at /StatusNotifierItem (an item that registers
// an object path is recorded as "SENDER PATH").
//
// Made and destroyed on the test's main thread, which owns it; destroying
// it gives the name back at once, so a new one is a watcher restarting. Its
// own thread owns its connection and answers the calls; every method may be
// called from any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/thread_annotations.h"
#include "tests/desktop/bus/bus_thread.h"

namespace quillora::testing {

class RecordingWatcher {
  public:
    explicit RecordingWatcher(const std::string& address);
    ~RecordingWatcher();
    RecordingWatcher(const RecordingWatcher&) = delete;
    RecordingWatcher& operator=(const RecordingWatcher&) = delete;

    bool started() const { return started_; }
    // Every registration so far, in order, repeats included.
    std::vector<std::string> items() const;

  private:
    static int onRegisterItem(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onRegisterHost(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onProperty(sd_bus* bus, const char* path, const char* interface,
                          const char* property, sd_bus_message* reply, void* self,
                          sd_bus_error* error);

    mutable platform::Mutex mutex_;
    std::vector<std::string> items_ GUARDED_BY(mutex_);
    bool started_ = false;
    sd_bus_slot* slot_ = nullptr;  // the bus thread's
    BusThread bus_;                // last: its thread stops before the rest goes
};

}  // namespace quillora::testing
