// A stand-in for KDE Plasma's shell on the test's session bus: it owns
// org.kde.plasmashell and answers org.kde.PlasmaShell.evaluateScript(s) at
// /PlasmaShell, recording every script. Told to, it answers with an error,
// as the shell does for a script that throws.
//
// Made and destroyed on the test's main thread, which owns it. Its bus
// thread (tests/desktop/bus/bus_thread.h) answers the calls; scripts() and
// refuseScripts() may be called from any thread.
#pragma once

#include <systemd/sd-bus.h>

#include <string>
#include <vector>

#include "platform/thread_annotations.h"
#include "tests/desktop/bus/bus_thread.h"

namespace quillora::testing {

class RecordingPlasmaShell {
  public:
    // Owns the name on the session bus once made, when started() says so.
    RecordingPlasmaShell();
    ~RecordingPlasmaShell();
    RecordingPlasmaShell(const RecordingPlasmaShell&) = delete;
    RecordingPlasmaShell& operator=(const RecordingPlasmaShell&) = delete;

    bool started() const { return started_; }
    std::vector<std::string> scripts() const;
    void refuseScripts(bool refuse);

  private:
    static int onMessage(sd_bus_message* message, void* self, sd_bus_error* error);

    mutable platform::Mutex mutex_;
    std::vector<std::string> scripts_ GUARDED_BY(mutex_);
    bool refuse_ GUARDED_BY(mutex_) = false;
    bool started_ = false;
    sd_bus_slot* object_ = nullptr;  // the bus thread's
    BusThread bus_;                  // last: its thread stops before the rest goes
};

}  // namespace quillora::testing
