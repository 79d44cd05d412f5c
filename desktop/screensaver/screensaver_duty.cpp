/*
 * Binds the Screensaver rules to this desktop. X idle reports and session and system bus callbacks
 * become posted tasks, and wake() runs them before it collects a player's or locker's end and a
 * power-source change. As Screensaver::Host it passes watches to the idle monitor, starts and
 * stops the player process, locks through SessionLocker and switches the X server's own blanking.
 * Changes to settings, power source, inhibition or the lock end in updateDisplayPower, which sets
 * DPMS from all four. addWaits must come before each wait: it re-arms the power notification and
 * hands over the buses' descriptors and deadlines.
 */
#include "desktop/screensaver/screensaver_duty.h"

#include <cstdlib>

#include "common/app_log.h"
#include "common/log_text.h"
#include "desktop/screensaver/locker_command.h"
#include "platform/power.h"

namespace quillora::desktop {
namespace {

std::optional<std::vector<std::string>> lockerFromEnvironment() {
    const char* text = std::getenv("QUILLORA_LOCKER");
    // An unset or empty variable means no locker command; a text that parseLockerCommand rejects
    // is logged below and also yields nullopt.
    if (text == nullptr || *text == '\0') return std::nullopt;
    std::optional<std::vector<std::string>> command = parseLockerCommand(text);
    if (!command) appLog(LogLevel::Error, "QUILLORA_LOCKER \"{}\" is not a command", logText(text));
    return command;
}

}  // namespace

ScreensaverDuty::ScreensaverDuty(XConnection& connection)
    : serverSaver_(connection), locker_(lockerFromEnvironment()) {
    std::string whyNot;
    idle_ = IdleMonitor::create(
        connection,
        [this](IdleMonitor::Report report) {
            // Posted, not called at once, so the rules run from wake() in arrival order with the
            // other posted tasks, and before the player's end is taken.
            post([this, report] {
                if (report == IdleMonitor::Report::Idle) {
                    screensaver_.idleReached();
                } else {
                    screensaver_.activity();
                }
            });
        },
        whyNot);
    // Without an idle monitor every watch below is ignored, so the rules never hear of idleness
    // and no player ever starts.
    if (!idle_) appLog(LogLevel::Error, "no idle time, so no screensaver: {}", whyNot);

    dpms_ = Dpms::create(connection, whyNot);
    DisplayPower::Apply apply;
    DisplayPower::GiveBack giveBack;
    // Without DPMS, apply and giveBack stay empty and DisplayPower is made with them; the lambdas
    // capture this, and dpms_ is declared before displayPower_, so it is destroyed after it.
    if (dpms_) {
        apply = [this](std::chrono::seconds off) { return dpms_->setOffTimeout(off); };
        giveBack = [this] { dpms_->restore(); };
    }
    displayPower_ = std::make_unique<DisplayPower>(std::move(apply), std::move(giveBack), whyNot);

    openBuses();
}

ScreensaverDuty::~ScreensaverDuty() {
    // A player of ours does not outlive the service that watches it.
    player_.reset();
    // The X server's own blanking, turned off while a screensaver is set, is given back as the
    // service ends.
    serverSaver_.restore();
}

void ScreensaverDuty::openBuses() {
    std::string whyNot;
    sessionBus_ = openSessionBus(whyNot);
    if (!sessionBus_) {
        appLog(LogLevel::Error, "no session bus, so no inhibitors: {}", whyNot);
    } else {
        interface_ = ScreensaverInterface::create(sessionBus_.get(),
                                                  {.inhibitedChanged =
                                                       [this](bool inhibited) {
                                                           post([this, inhibited] {
                                                               screensaver_.setInhibited(inhibited);
                                                               updateDisplayPower();
                                                           });
                                                       },
                                                   // As input: the idle time starts again, and a
                                                   // running player ends as it does at a key.
                                                   .activitySimulated =
                                                       [this] {
                                                           // Done at once rather than posted; stopPlayer only
                                                           // asks the process to end and does not enter the
                                                           // rules.
                                                           if (idle_) idle_->simulateActivity();
                                                           stopPlayer();
                                                       },
                                                   .desktopSaverActive =
                                                       [this](bool active) {
                                                           // Set at once so that sessionLocked() sees it; the
                                                           // rules learn of it through the posted
                                                           // updateLocked().
                                                           desktopSaverActive_ = active;
                                                           post([this] { updateLocked(); });
                                                       }},
                                                  whyNot);
        if (!interface_) appLog(LogLevel::Error, "no screensaver interface: {}", whyNot);
    }
    systemBus_ = openSystemBus(whyNot);
    if (systemBus_) {
        login_ = LoginSession::create(
            systemBus_.get(), {.lockedChanged = [this](bool) { post([this] { updateLocked(); }); }},
            whyNot);
    }
    // Covers both a missing system bus and a login session that could not be made.
    if (!login_) appLog(LogLevel::Info, "no login manager session: {}", whyNot);
}

std::vector<std::string_view> ScreensaverDuty::watchedKeys() const {
    // The service opens the first watched key to test whether the hive can be read, so this key's
    // place in the list matters when this duty comes first.
    return {"Control Panel\\Desktop", kPowerSchemesKey};
}

void ScreensaverDuty::hiveChanged() {
    DCHECK_ON_THREAD(thread_);
    // A copy is kept here because display power and serverBlanks() read it outside the rules.
    settings_ = readScreensaverSettings();
    if (settings_.enabled) {
        // The server's blanking, given back while the player cannot run,
        // stays until input.
        if (!serverBlanks_) serverSaver_.disable();
    } else {
        serverSaver_.restore();
    }
    // Called after the server's blanking is settled; the rules apply the new values to the idle
    // period under way.
    screensaver_.configure(settings_);
    updateDisplayPower();
}

void ScreensaverDuty::addWaits(Waits& waits) {
    DCHECK_ON_THREAD(thread_);
    // Pending tasks make the deadline now, so the wait returns at once and wake() runs them.
    if (!posted_.empty()) waits.until(Waits::Clock::now());
    if (player_) player_->addWaits(waits);
    locker_.addWaits(waits);
    if (!powerWatched_) {
        // Armed before the source is read, so no change falls between.
        powerWatched_ = platform::notifyPowerSourceChange(powerChanged_) == platform::kErrorSuccess;
        onMains_ = platform::onMainsPower();
    }
    if (powerWatched_) waits.events.push_back(&powerChanged_);
    // Each open bus adds its descriptor, read or also write as it asks, and its own timeout.
    for (sd_bus* bus : {sessionBus_.get(), systemBus_.get()}) {
        if (bus == nullptr) continue;
        const BusWait wait = busWait(bus);
        if (wait.descriptor >= 0) waits.inputs.push_back({wait.descriptor, wait.writable});
        if (wait.deadline) waits.until(*wait.deadline);
    }
}

void ScreensaverDuty::wake() {
    DCHECK_ON_THREAD(thread_);
    for (BusConnection* bus : {&sessionBus_, &systemBus_}) {
        // A bus that fails is dropped together with what used it: with no interface nothing counts
        // as inhibited, and with no login session the lock falls to the locker command.
        if (*bus && !processBus(bus->get())) {
            appLog(LogLevel::Error, "a message bus closed the connection");
            if (bus == &sessionBus_) interface_.reset();
            if (bus == &systemBus_) login_.reset();
            bus->reset();
        }
    }
    // Before the player's end: input that came first counts first, so a
    // player ended by a key is not taken for one that failed alone. Tasks
    // may post more; those wait for the next round.
    std::deque<std::function<void()>> tasks = std::exchange(posted_, {});
    for (std::function<void()>& task : tasks) task();
    takePlayerEnd();
    // The locker command ending means the user unlocked, so the lock state is recomputed.
    if (locker_.takeLockerEnd()) updateLocked();
    takePowerChange();
}

void ScreensaverDuty::takePlayerEnd() {
    if (!player_) return;
    const std::optional<int> code = player_->takeEnd();
    if (!code) return;
    if (*code != 0) appLog(LogLevel::Error, "the screensaver ended with {}", *code);
    // Dropped before the rules hear of the end, so a stopPlayer they ask meanwhile finds no
    // process.
    player_.reset();
    screensaver_.playerEnded();
}

void ScreensaverDuty::takePowerChange() {
    // A zero-length wait polls the event without blocking.
    if (!powerWatched_ ||
        platform::waitForAny({&powerChanged_}, std::chrono::milliseconds(0)).outcome !=
            platform::WaitResult::Outcome::Signalled) {
        return;
    }
    powerWatched_ = false;  // armed again before the next wait
    // The event resets manually; left set, it would end every later wait at once.
    powerChanged_.reset();
    onMains_ = platform::onMainsPower();
    updateDisplayPower();
}

void ScreensaverDuty::post(std::function<void()> task) { posted_.push_back(std::move(task)); }

bool ScreensaverDuty::sessionLocked() const {
    // Any one of the three makes the session count as locked.
    return (login_ && login_->locked()) || locker_.lockerRunning() || desktopSaverActive_;
}

void ScreensaverDuty::updateLocked() {
    screensaver_.setLocked(sessionLocked());
    updateDisplayPower();
}

void ScreensaverDuty::updateDisplayPower() {
    // With no screensaver interface, nothing counts as inhibited.
    displayPower_->update(settings_, {.onMains = onMains_,
                                      .locked = sessionLocked(),
                                      .inhibited = interface_ && interface_->inhibited()});
}

// Screensaver::Host methods:

void ScreensaverDuty::watchIdle(std::chrono::milliseconds timeout) {
    if (idle_) idle_->watchIdle(timeout);
}

void ScreensaverDuty::watchActivity() {
    if (idle_) idle_->watchActivity();
}

void ScreensaverDuty::watchNothing() {
    // watchIdle with no timeout is how the monitor is told to watch nothing.
    if (idle_) idle_->watchIdle(std::nullopt);
}

bool ScreensaverDuty::startPlayer(const std::string& program) {
    // On success PlayerProcess::start fills player_, which addWaits and takePlayerEnd then follow.
    const platform::Win32Error error = PlayerProcess::start(program, player_);
    if (error != platform::kErrorSuccess) {
        appLog(LogLevel::Error, "cannot start the screensaver \"{}\" (error {})", logText(program),
               platform::toNumber(error));
        // False sends the rules down their fail-safe path, as for a player that could not run.
        return false;
    }
    return true;
}

void ScreensaverDuty::stopPlayer() {
    if (player_) player_->stop();
}

void ScreensaverDuty::lockSession() {
    locker_.lock(login_.get(), sessionBus_.get());
    // Posted because the rules call lockSession, and updateLocked calls back into them through
    // setLocked.
    post([this] { updateLocked(); });
}

void ScreensaverDuty::activeChanged(bool active) {
    if (interface_) interface_->setActive(active);
}

void ScreensaverDuty::serverBlanks(bool blanks) {
    // Remembered so that hiveChanged() does not take the blanking back from the server before
    // input.
    serverBlanks_ = blanks;
    if (blanks) {
        serverSaver_.blankNow();
    } else if (settings_.enabled) {
        // With the screensaver off, hiveChanged() already restored the server's blanking, so it is
        // left alone.
        serverSaver_.disable();
    }
}

Screensaver::Clock::time_point ScreensaverDuty::now() const { return Screensaver::Clock::now(); }

}  // namespace quillora::desktop
