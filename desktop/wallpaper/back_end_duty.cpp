/*
 * Follows the desktop's own service on the session bus and swaps the wallpaper back end once that
 * service appears. The constructor opens the bus and a name-owner watch. addWaits hands the bus's
 * descriptor and deadline to the service's single wait, along with an immediate deadline when an
 * arrival is pending. wake lets the bus dispatch; its callback, ownerChanged, only sets arrived_.
 * takeArrival then makes the new back end and calls the switched callback. name and show always go
 * to whichever back end is current.
 */
#include "desktop/wallpaper/back_end_duty.h"

#include "common/app_log.h"

namespace quillora::desktop {

BackEndDuty::BackEndDuty(std::unique_ptr<DesktopBackEnd> current, bool onDesktop,
                         std::optional<DesktopService> desktop)
    : current_(std::move(current)), onDesktop_(onDesktop), desktop_(std::move(desktop)) {
    // Without a desktop to follow, bus_ stays empty, so addWaits and wake do nothing on the bus
    // side.
    if (desktop_) follow();
}

void BackEndDuty::follow() {
    DCHECK_ON_THREAD(thread_);
    std::string whyNot;
    bus_ = openSessionBus(whyNot);
    if (bus_) {
        watch_ = NameOwnerWatch::create(
            bus_.get(), desktop_->busName, [this](bool owned) { ownerChanged(owned); }, whyNot);
    }
    // A failure to open the bus and a failure to create the watch both end here. Dropping the bus
    // makes later waits and wakes skip it, so the starting back end stays for the session.
    if (!watch_) {
        appLog(LogLevel::Error, "cannot follow the {} service ({}) on the session bus: {}",
               desktop_->what, desktop_->busName, whyNot);
        bus_.reset();
        return;
    }
    // Asked once the match is in place, so that a service that came up since
    // the back end was chosen is not missed.
    if (!onDesktop_) arrived_ = nameHasOwner(bus_.get(), desktop_->busName.c_str());
}

void BackEndDuty::onSwitched(std::function<void()> switched) { switched_ = std::move(switched); }

std::string_view BackEndDuty::name() const { return current_->name(); }

ErrorCode BackEndDuty::show(const Wallpaper& wallpaper) {
    DCHECK_ON_THREAD(thread_);
    return current_->show(wallpaper);
}

void BackEndDuty::addWaits(Waits& waits) {
    DCHECK_ON_THREAD(thread_);
    // A pending arrival ends the next wait at once, so it is taken on the very next wake.
    if (arrived_) waits.until(Waits::Clock::now());
    if (!bus_) return;
    const BusWait wait = busWait(bus_.get());
    if (wait.descriptor >= 0) waits.inputs.push_back({wait.descriptor, wait.writable});
    if (wait.deadline) waits.until(*wait.deadline);
}

void BackEndDuty::wake() {
    DCHECK_ON_THREAD(thread_);
    // A false result is taken as a closed connection. The watch, made with this bus, is dropped
    // before the bus itself.
    if (bus_ && !processBus(bus_.get())) {
        appLog(LogLevel::Error, "the session bus closed the connection; no longer following {}",
               desktop_->busName);
        watch_.reset();
        bus_.reset();
    }
    // Runs after processBus has returned, so any switch happens outside the bus's dispatch.
    takeArrival();
}

void BackEndDuty::ownerChanged(bool owned) {
    DCHECK_ON_THREAD(thread_);
    if (owned) {
        arrived_ = true;
        return;
    }
    // When the desktop's back end is not in use yet, a departure changes nothing.
    if (onDesktop_) {
        appLog(LogLevel::Info,
               "the {} service ({}) left the session bus: keeping its back end \"{}\", which shows "
               "the wallpaper again when the service comes back",
               desktop_->what, desktop_->busName, current_->name());
    }
}

void BackEndDuty::takeArrival() {
    DCHECK_ON_THREAD(thread_);
    // Clearing the flag means each arrival is handled once.
    if (!std::exchange(arrived_, false)) return;
    if (onDesktop_) {
        appLog(LogLevel::Info, "the {} service ({}) is back on the session bus", desktop_->what,
               desktop_->busName);
    } else {
        std::string whyNot;
        std::unique_ptr<DesktopBackEnd> made = desktop_->make(whyNot);
        // The flag is already cleared, so only a later ownership change tries to make the back end
        // again.
        if (!made) {
            appLog(LogLevel::Info,
                   "the {} service ({}) appeared, but its back end is still not available ({}): "
                   "keeping back end \"{}\"",
                   desktop_->what, desktop_->busName, whyNot, current_->name());
            return;
        }
        appLog(LogLevel::Info,
               "the {} service ({}) appeared on the session bus: switching from back end \"{}\" "
               "to \"{}\"",
               desktop_->what, desktop_->busName, current_->name(), made->name());
        current_ = std::move(made);
        onDesktop_ = true;
    }
    // Called both after a switch and when the desktop's service returns, so the wallpaper is shown
    // through the current back end.
    if (switched_) switched_();
}

}  // namespace quillora::desktop
