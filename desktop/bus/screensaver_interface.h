// The screensaver interface of the session (org.freedesktop.ScreenSaver at
// /org/freedesktop/ScreenSaver and /ScreenSaver): what browsers and video
// players call to keep the screensaver away during a film.
//
// We ask for the name in the bus's queue, never taking it from another:
// where the desktop already has a screensaver (GNOME, KDE) it keeps the
// name and we follow its state instead (its ActiveChanged signal, and the
// desktop's own inhibitions: KDE's power management inhibit interface,
// GNOME's session manager); should it leave, the bus hands the name to us.
//
// An inhibition ends when its caller calls UnInhibit with its cookie or
// leaves the bus. A caller holds a bounded number of them (more is refused
// with LimitsExceeded), and each keeps only the first KiB of its texts; the
// log quotes them escaped and shorter still. A cookie given to another caller is refused with an
// AccessDenied error, an unknown cookie with InvalidArgs: neither ends
// anything.
//
// Made, used and destroyed on the service's main thread, which also
// processes the session connection (processBus); the callbacks run there,
// from within that processing. The connection must outlive the object.
#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/bus/bus_connection.h"
#include "platform/thread_checker.h"

namespace quillora::desktop {

class ScreensaverInterface {
  public:
    struct Callbacks {
        std::function<void(bool inhibited)> inhibitedChanged;  // any inhibition held, or none
        std::function<void()> activitySimulated;               // SimulateUserActivity
        std::function<void(bool active)> desktopSaverActive;   // the other owner's ActiveChanged
    };

    // Exports the interface on `session` and queues for the name; null with
    // the reason in `whyNot` when the bus refused either.
    static std::unique_ptr<ScreensaverInterface> create(sd_bus* session, Callbacks callbacks,
                                                        std::string& whyNot);
    ~ScreensaverInterface();
    ScreensaverInterface(const ScreensaverInterface&) = delete;
    ScreensaverInterface& operator=(const ScreensaverInterface&) = delete;

    // Whether we own the name now (else another screensaver does, or none
    // yet while the bus has not answered).
    bool owned() const;
    // Whether any inhibition is held: one of ours, or the desktop's.
    bool inhibited() const;
    // Our screensaver runs: GetActive answers it, GetActiveTime counts from
    // it, and ActiveChanged goes out on each change.
    void setActive(bool active);

  private:
    struct Inhibition {
        std::string caller;  // the caller's unique name
        std::string application;
        std::string reason;
    };

    ScreensaverInterface(sd_bus* session, Callbacks callbacks);
    bool start(std::string& whyNot);
    void queryDesktopInhibitions();
    void updateInhibited();
    // How many inhibitions `caller` holds.
    std::size_t heldBy(const std::string& caller) const;
    void callerLeft(const std::string& caller);
    void nameOwnerChanged(const std::string& name, const std::string& owner);

    // Our methods.
    static int onInhibit(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onUnInhibit(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onGetActive(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onGetActiveTime(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onSimulateUserActivity(sd_bus_message* message, void* self, sd_bus_error* error);
    // What the bus and the other owners tell us.
    static int onNameOwnerChanged(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onOtherActiveChanged(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onKdeInhibit(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onGnomeInhibitorsChanged(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onGnomeIsInhibited(sd_bus_message* message, void* self, sd_bus_error* error);

    platform::ThreadChecker thread_;
    sd_bus* const bus_;
    const Callbacks callbacks_;
    std::string uniqueName_;
    std::string nameOwner_;  // the unique name that owns the interface's name, or empty
    std::vector<BusSlot> slots_;
    BusSlot kdeQuery_;
    BusSlot gnomeQuery_;
    std::map<std::uint32_t, Inhibition> inhibitions_;
    std::uint32_t nextCookie_ = 1;
    bool kdeInhibited_ = false;
    bool gnomeInhibited_ = false;
    bool inhibited_ = false;
    bool otherActive_ = false;
    std::optional<std::chrono::steady_clock::time_point> activeSince_;
};

}  // namespace quillora::desktop
