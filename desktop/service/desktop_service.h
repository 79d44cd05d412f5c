// The desktop service's loop: it watches the user hive keys that its duties
// read (the wallpaper, the screensaver), tells them when those change or the
// monitors change, and sleeps until the hive, the X server or a duty's own
// descriptors, events or deadline need it: one wait for all.
//
// Only a key that cannot be watched (the hive unreadable when it was armed)
// is tried again every few seconds until it can. While the hive cannot be
// read at all, the duties are not told: its "no values" must not blank the
// desktop.
//
// Made and run on one thread, the program's main thread; run() returns when
// the display is gone or a stop signal came (SIGTERM, SIGHUP, SIGINT), so
// that the duties' destructors put back what they changed. It borrows the
// connection, the duties and the signals, which must outlive it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "desktop/service/duty.h"
#include "desktop/x11/x_connection.h"
#include "platform/registry.h"
#include "platform/stop_signals.h"
#include "platform/thread_checker.h"
#include "platform/waitable_event.h"

namespace quillora::desktop {

class DesktopService {
  public:
    // `stop` may be null: then only the display's end ends run().
    DesktopService(XConnection& connection, std::vector<Duty*> duties,
                   platform::StopSignals* stop = nullptr);
    ~DesktopService();
    DesktopService(const DesktopService&) = delete;
    DesktopService& operator=(const DesktopService&) = delete;

    // Applies the current values, then follows their changes until the
    // display goes away or a stop signal comes.
    void run();

  private:
    // One watched key with its change notification.
    struct Watch {
        std::string path;
        platform::RegistryKey key;
        std::unique_ptr<platform::WaitableEvent> changed;
        bool armed = false;
        bool reported = false;  // its failure to arm was logged
    };

    // Arms the notifications that are not armed; true when all are.
    bool armWatches();
    // Tells the duties the hive changed, unless it cannot be read.
    void reread();
    // Waits for the next thing to happen and handles the hive's part of it.
    void waitOnce();
    // True when a stop signal came; says which in the log.
    bool stopAsked();
    // Takes the display's events and tells the duties of a screen change;
    // false once the display is gone.
    bool takeDisplayEvents();

    XConnection& connection_;
    std::vector<Duty*> duties_;
    platform::StopSignals* const stop_;
    std::vector<Watch> watches_;
    bool watching_ = false;
    bool hiveReported_ = false;  // an unreadable hive was logged
    platform::ThreadChecker thread_;
};

}  // namespace quillora::desktop
