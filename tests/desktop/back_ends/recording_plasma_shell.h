// A stand-in for KDE Plasma's shell on the test's session bus: it owns
// org.kde.plasmashell and answers org.kde.PlasmaShell.evaluateScript(s) at
// /PlasmaShell, recording every script. Told to, it answers with an error,
// as the shell does for a script that throws.
//
// Made and destroyed on the test's main thread, which owns it. Its own
// thread owns its bus connection and answers the calls; scripts() and
// refuseScripts() may be called from any thread.
#pragma once

#include <systemd/sd-bus.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/hive/unique_fd.h"
#include "platform/thread_annotations.h"

namespace quillora::testing {

class RecordingPlasmaShell {
  public:
    // Owns the name once made, when started() says so.
    RecordingPlasmaShell();
    ~RecordingPlasmaShell();
    RecordingPlasmaShell(const RecordingPlasmaShell&) = delete;
    RecordingPlasmaShell& operator=(const RecordingPlasmaShell&) = delete;

    bool started() const { return thread_.joinable(); }
    std::vector<std::string> scripts() const;
    void refuseScripts(bool refuse);

  private:
    void run();
    static int onMessage(sd_bus_message* message, void* self, sd_bus_error* error);

    mutable platform::Mutex mutex_;
    std::vector<std::string> scripts_ GUARDED_BY(mutex_);
    bool refuse_ GUARDED_BY(mutex_) = false;
    bool stopping_ GUARDED_BY(mutex_) = false;
    platform::hive::UniqueFd wake_;
    sd_bus* bus_ = nullptr;  // the thread's once it started
    std::thread thread_;
};

}  // namespace quillora::testing
