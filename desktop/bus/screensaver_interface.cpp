/*
 * Serves org.freedesktop.ScreenSaver on the session bus for callers that want the screen kept on,
 * and adds the inhibitions that KDE's and GNOME's own services hold. start subscribes to signals,
 * exports the interface at two paths, queues for the name and asks the desktops what they inhibit.
 * From then on, bus callbacks update inhibitions_, kdeInhibited_ and gnomeInhibited_, and
 * updateInhibited reports their combined value through inhibitedChanged. While another process
 * owns the name, its ActiveChanged is passed on through desktopSaverActive; once the name is ours,
 * setActive announces our own state. NameOwnerChanged drives the hand-over of the name, the
 * desktops' arrivals and departures, and the end of a departed caller's inhibitions.
 */
#include "desktop/bus/screensaver_interface.h"

#include <utility>

#include "common/app_log.h"
#include "common/log_text.h"

namespace quillora::desktop {
namespace {

constexpr const char* kName = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
// Older callers (and some browsers) use the short path.
constexpr const char* kShortPath = "/ScreenSaver";

constexpr const char* kDriver = "org.freedesktop.DBus";
constexpr const char* kDriverPath = "/org/freedesktop/DBus";

constexpr const char* kKdeName = "org.freedesktop.PowerManagement";
constexpr const char* kKdePath = "/org/freedesktop/PowerManagement/Inhibit";
constexpr const char* kKdeInterface = "org.freedesktop.PowerManagement.Inhibit";
constexpr const char* kGnomeName = "org.gnome.SessionManager";
constexpr const char* kGnomePath = "/org/gnome/SessionManager";
// GNOME's inhibit flag for "the session is idle", which starts its saver.
constexpr std::uint32_t kGnomeInhibitIdle = 8;

// What one inhibition keeps of its caller's texts: enough to say in the
// log who inhibited and why, never as much as a caller cares to send.
constexpr std::size_t kKeptTextBytes = 1024;
// A caller that holds this many is a fault, not a film: its next is refused.
constexpr std::size_t kInhibitionsPerCaller = 16;

// A null pointer from sd-bus becomes an empty string, so the maps and comparisons below never see
// null.
std::string text(const char* value) { return value != nullptr ? value : ""; }

std::string keptText(const char* value) {
    std::string kept = text(value);
    // A 3000-byte reason keeps only its first 1024 bytes.
    if (kept.size() > kKeptTextBytes) kept.resize(kKeptTextBytes);
    return kept;
}

// Sends a call whose answer comes to `handler` later; a desktop service
// that is not running is not started for it. The slot cancels the call.
BusSlot callAsync(sd_bus* bus, const char* name, const char* path, const char* interface,
                  const char* member, sd_bus_message_handler_t handler, void* self,
                  std::optional<std::uint32_t> argument = std::nullopt) {
    sd_bus_message* call = nullptr;
    sd_bus_slot* slot = nullptr;
    int result = sd_bus_message_new_method_call(bus, &call, name, path, interface, member);
    // With auto start off, the bus does not launch a desktop's service just to answer this call.
    if (result >= 0) result = sd_bus_message_set_auto_start(call, 0);
    if (result >= 0 && argument) result = sd_bus_message_append(call, "u", *argument);
    // A timeout of 0 means the connection's default, which was set when it was opened.
    if (result >= 0) result = sd_bus_call_async(bus, &slot, call, handler, self, 0);
    sd_bus_message_unref(call);
    // Any failure yields an empty slot. The handler is then never called, and the flag it would
    // set keeps its current value.
    return BusSlot(result >= 0 ? slot : nullptr);
}

// The boolean of a reply or a signal; false for an error reply (the desktop
// service is absent or does not know the call).
bool readFlag(sd_bus_message* message) {
    int flag = 0;
    if (sd_bus_message_is_method_error(message, nullptr) ||
        sd_bus_message_read(message, "b", &flag) < 0) {
        return false;
    }
    return flag != 0;
}

}  // namespace

std::unique_ptr<ScreensaverInterface> ScreensaverInterface::create(sd_bus* session,
                                                                   Callbacks callbacks,
                                                                   std::string& whyNot) {
    std::unique_ptr<ScreensaverInterface> saver(
        new ScreensaverInterface(session, std::move(callbacks)));
    // If start fails partway, destroying the object removes what it had already registered,
    // because each registration is held in slots_.
    if (!saver->start(whyNot)) return nullptr;
    return saver;
}

ScreensaverInterface::ScreensaverInterface(sd_bus* session, Callbacks callbacks)
    : bus_(session), callbacks_(std::move(callbacks)) {}

ScreensaverInterface::~ScreensaverInterface() {
    DCHECK_ON_THREAD(thread_);
    // Leaves the queue (or the name) at once, for the next in line; the
    // answer does not matter.
    (void)sd_bus_release_name_async(bus_, nullptr, kName, nullptr, nullptr);
}

bool ScreensaverInterface::start(std::string& whyNot) {
    DCHECK_ON_THREAD(thread_);
    // Static because sd-bus keeps using the table after sd_bus_add_object_vtable returns. Every
    // method is marked UNPRIVILEGED, so any session client may call it.
    static const sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Inhibit", "ss", "u", &ScreensaverInterface::onInhibit,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("UnInhibit", "u", "", &ScreensaverInterface::onUnInhibit,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetActive", "", "b", &ScreensaverInterface::onGetActive,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetActiveTime", "", "u", &ScreensaverInterface::onGetActiveTime,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("SimulateUserActivity", "", "", &ScreensaverInterface::onSimulateUserActivity,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL("ActiveChanged", "b", 0),
        SD_BUS_VTABLE_END,
    };
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus_, &unique) < 0) {
        whyNot = "the session bus gave us no name";
        return false;
    }
    // Kept for comparison with nameOwner_: owned() is true exactly when the two are equal.
    uniqueName_ = unique;

    struct Match {
        const char* sender;
        const char* path;
        const char* interface;
        const char* member;
        sd_bus_message_handler_t handler;
    };
    // Every signal is matched before the name is asked for, so no change of
    // its owner falls between the answer and the first signal.
    const Match matches[] = {
        {kDriver, kDriverPath, kDriver, "NameOwnerChanged", &onNameOwnerChanged},
        {nullptr, nullptr, kName, "ActiveChanged", &onOtherActiveChanged},
        {nullptr, kKdePath, kKdeInterface, "HasInhibitChanged", &onKdeInhibit},
        {nullptr, kGnomePath, kGnomeName, "InhibitorAdded", &onGnomeInhibitorsChanged},
        {nullptr, kGnomePath, kGnomeName, "InhibitorRemoved", &onGnomeInhibitorsChanged},
    };
    // A null sender or path matches any. ActiveChanged is therefore heard from any process and
    // filtered in onOtherActiveChanged, and KDE's and GNOME's signals are caught even from
    // services that start later.
    for (const Match& match : matches) {
        sd_bus_slot* slot = nullptr;
        if (sd_bus_match_signal(bus_, &slot, match.sender, match.path, match.interface,
                                match.member, match.handler, this) < 0) {
            whyNot = std::string("the session bus refused to pass on ") + match.member;
            return false;
        }
        slots_.emplace_back(slot);
    }
    // Both paths export the same table with the same object, so a caller on either path reaches
    // the same inhibitions.
    for (const char* path : {kPath, kShortPath}) {
        sd_bus_slot* slot = nullptr;
        const int added = sd_bus_add_object_vtable(bus_, &slot, path, kName, kVtable, this);
        if (added < 0) {
            whyNot =
                std::string("cannot export ") + path + " (" + describeBusError({}, added) + ")";
            return false;
        }
        slots_.emplace_back(slot);
    }

    // In the queue, not taking it over: a desktop's own screensaver keeps
    // the name while it runs.
    const int requested = sd_bus_request_name(bus_, kName, SD_BUS_NAME_QUEUE);
    if (requested < 0) {
        whyNot = std::string("the session bus refused us ") + kName + " (" +
                 describeBusError({}, requested) + ")";
        return false;
    }
    // Positive means the name is ours now; zero means we are queued behind its current owner.
    if (requested > 0) {
        nameOwner_ = uniqueName_;
        appLog(LogLevel::Info, "Serving {} on the session bus", kName);
    } else {
        sd_bus_message* reply = nullptr;
        const char* owner = nullptr;
        // Passing no error object means a failed lookup keeps no reason. nameOwner_ then stays
        // empty and is logged as such.
        if (sd_bus_call_method(bus_, kDriver, kDriverPath, kDriver, "GetNameOwner", nullptr, &reply,
                               "s", kName) >= 0 &&
            sd_bus_message_read(reply, "s", &owner) >= 0 && nameOwner_.empty()) {
            nameOwner_ = text(owner);
        }
        sd_bus_message_unref(reply);
        appLog(LogLevel::Info,
               "Another screensaver ({}) owns {}: following its state, and taking the name "
               "should it leave",
               logText(nameOwner_), kName);
    }
    // The answers arrive later through onKdeInhibit and onGnomeIsInhibited.
    queryDesktopInhibitions();
    return true;
}

bool ScreensaverInterface::owned() const {
    DCHECK_ON_THREAD(thread_);
    return nameOwner_ == uniqueName_;
}

bool ScreensaverInterface::inhibited() const {
    DCHECK_ON_THREAD(thread_);
    return inhibited_;
}

void ScreensaverInterface::setActive(bool active) {
    DCHECK_ON_THREAD(thread_);
    // activeSince_ doubles as the active flag, so a repeated call changes nothing and keeps the
    // original start time.
    if (active == activeSince_.has_value()) return;
    if (active) {
        activeSince_ = std::chrono::steady_clock::now();
    } else {
        activeSince_.reset();
    }
    // Only the owner speaks for the session's screensaver. One path is
    // enough: listeners match the interface and member, and a second copy
    // would reach each of them twice.
    if (owned()) {
        (void)sd_bus_emit_signal(bus_, kPath, kName, "ActiveChanged", "b", active ? 1 : 0);
    }
}

void ScreensaverInterface::queryDesktopInhibitions() {
    // Assigning a new slot drops the pending query it replaces, which cancels that call, so only
    // the newest answer arrives.
    kdeQuery_ =
        callAsync(bus_, kKdeName, kKdePath, kKdeInterface, "HasInhibit", &onKdeInhibit, this);
    gnomeQuery_ = callAsync(bus_, kGnomeName, kGnomePath, kGnomeName, "IsInhibited",
                            &onGnomeIsInhibited, this, kGnomeInhibitIdle);
}

void ScreensaverInterface::updateInhibited() {
    // Any single source is enough: one caller's cookie, KDE's HasInhibit, or GNOME's idle
    // inhibitor.
    const bool now = !inhibitions_.empty() || kdeInhibited_ || gnomeInhibited_;
    if (now == inhibited_) return;
    inhibited_ = now;
    if (callbacks_.inhibitedChanged) callbacks_.inhibitedChanged(now);
}

std::size_t ScreensaverInterface::heldBy(const std::string& caller) const {
    std::size_t held = 0;
    for (const auto& [cookie, inhibition] : inhibitions_) {
        // Counts by unique name, so two connections of the same program are counted separately.
        if (inhibition.caller == caller) ++held;
    }
    return held;
}

void ScreensaverInterface::callerLeft(const std::string& caller) {
    bool ended = false;
    // erase returns the next iterator, so removing and advancing happen in one step.
    for (auto it = inhibitions_.begin(); it != inhibitions_.end();) {
        if (it->second.caller != caller) {
            ++it;
            continue;
        }
        appLog(LogLevel::Info, "{} ({}) left the bus: its inhibition {} for \"{}\" ends",
               logText(it->second.application), logText(caller), it->first,
               logText(it->second.reason));
        it = inhibitions_.erase(it);
        ended = true;
    }
    // A single callback covers all of a caller's inhibitions, and there is none if it held
    // nothing.
    if (ended) updateInhibited();
}

void ScreensaverInterface::nameOwnerChanged(const std::string& name, const std::string& owner) {
    if (name == kName) {
        // Compared before and after, so only the step from another owner to us is logged and
        // clears otherActive_.
        const bool wasOurs = owned();
        nameOwner_ = owner;
        if (owned() && !wasOurs) {
            appLog(LogLevel::Info, "The other screensaver left: serving {} now", kName);
            // Once the name is ours, the other saver's active state no longer applies, so it is
            // reported as false.
            if (otherActive_) {
                otherActive_ = false;
                if (callbacks_.desktopSaverActive) callbacks_.desktopSaverActive(false);
            }
        }
    } else if (name == kKdeName || name == kGnomeName) {
        // A desktop service came or went: what it holds counts from now.
        if (owner.empty()) {
            (name == kKdeName ? kdeInhibited_ : gnomeInhibited_) = false;
            // If KDE's service left while holding an inhibition, the combined state can drop here
            // to not inhibited.
            updateInhibited();
        } else {
            queryDesktopInhibitions();
        }
    } else if (!name.empty() && name.front() == ':' && owner.empty()) {
        // Unique names start with ':', and an empty new owner means that connection closed. For
        // example, ":1.57" leaving with two cookies removes both and calls updateInhibited once.
        callerLeft(name);
    }
}

int ScreensaverInterface::onInhibit(sd_bus_message* message, void* self, sd_bus_error* error) {
    auto* saver = static_cast<ScreensaverInterface*>(self);
    DCHECK_ON_THREAD(saver->thread_);
    const char* application = nullptr;
    const char* reason = nullptr;
    if (sd_bus_message_read(message, "ss", &application, &reason) < 0) {
        // The error set here is sent as the method's reply when the handler returns it.
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "Inhibit takes two strings");
    }
    // The sender's unique name is what UnInhibit and the departure check later compare against.
    Inhibition inhibition{text(sd_bus_message_get_sender(message)), keptText(application),
                          keptText(reason)};
    // While one unique name holds 16 inhibitions, its seventeenth Inhibit is refused.
    if (saver->heldBy(inhibition.caller) >= kInhibitionsPerCaller) {
        appLog(LogLevel::Warning, "{} ({}) holds {} inhibitions already: refused another",
               logText(inhibition.application), logText(inhibition.caller), kInhibitionsPerCaller);
        return sd_bus_error_setf(error, SD_BUS_ERROR_LIMITS_EXCEEDED,
                                 "At most %zu inhibitions per caller", kInhibitionsPerCaller);
    }
    std::uint32_t cookie = saver->nextCookie_++;
    // cookie is 32 bits wide, so once the counter wraps it can yield 0. That value is skipped, and
    // the next number is taken instead.
    if (cookie == 0) cookie = saver->nextCookie_++;  // after a wrap: 0 means "none" to callers
    appLog(LogLevel::Info, "{} ({}) inhibits the screensaver for \"{}\": cookie {}",
           logText(inhibition.application), logText(inhibition.caller), logText(inhibition.reason),
           cookie);
    saver->inhibitions_[cookie] = std::move(inhibition);
    // The reply is sent before updateInhibited, so the caller has its cookie before any callback
    // runs. The reply's result becomes the handler's return.
    const int replied = sd_bus_reply_method_return(message, "u", cookie);
    saver->updateInhibited();
    return replied;
}

int ScreensaverInterface::onUnInhibit(sd_bus_message* message, void* self, sd_bus_error* error) {
    auto* saver = static_cast<ScreensaverInterface*>(self);
    DCHECK_ON_THREAD(saver->thread_);
    std::uint32_t cookie = 0;
    if (sd_bus_message_read(message, "u", &cookie) < 0) {
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "UnInhibit takes a cookie");
    }
    const std::string caller = text(sd_bus_message_get_sender(message));
    // The lookup is by cookie alone, then the owner is checked, so a caller cannot end another
    // caller's inhibition by guessing its number.
    const auto found = saver->inhibitions_.find(cookie);
    if (found == saver->inhibitions_.end()) {
        appLog(LogLevel::Warning, "{} ends inhibition {}, which does not exist", logText(caller),
               cookie);
        return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "No inhibition %u", cookie);
    }
    if (found->second.caller != caller) {
        appLog(LogLevel::Warning, "{} tried to end inhibition {} of {} ({}): refused",
               logText(caller), cookie, logText(found->second.application),
               logText(found->second.caller));
        return sd_bus_error_setf(error, SD_BUS_ERROR_ACCESS_DENIED,
                                 "Inhibition %u belongs to another caller", cookie);
    }
    appLog(LogLevel::Info, "{} ({}) ends its inhibition {} for \"{}\"",
           logText(found->second.application), logText(caller), cookie,
           logText(found->second.reason));
    saver->inhibitions_.erase(found);
    const int replied = sd_bus_reply_method_return(message, "");
    saver->updateInhibited();
    return replied;
}

int ScreensaverInterface::onGetActive(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* saver = static_cast<ScreensaverInterface*>(self);
    DCHECK_ON_THREAD(saver->thread_);
    // Active means setActive(true) was called and has not been undone.
    return sd_bus_reply_method_return(message, "b", saver->activeSince_.has_value() ? 1 : 0);
}

int ScreensaverInterface::onGetActiveTime(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* saver = static_cast<ScreensaverInterface*>(self);
    DCHECK_ON_THREAD(saver->thread_);
    std::uint32_t seconds = 0;
    // Whole seconds since setActive(true), truncated, so 90.9 s reports 90; while inactive the
    // answer is 0.
    if (saver->activeSince_) {
        seconds =
            static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                           std::chrono::steady_clock::now() - *saver->activeSince_)
                                           .count());
    }
    return sd_bus_reply_method_return(message, "u", seconds);
}

int ScreensaverInterface::onSimulateUserActivity(sd_bus_message* message, void* self,
                                                 sd_bus_error*) {
    auto* saver = static_cast<ScreensaverInterface*>(self);
    DCHECK_ON_THREAD(saver->thread_);
    // Replied first, so the caller does not wait on whatever the callback does.
    const int replied = sd_bus_reply_method_return(message, "");
    if (saver->callbacks_.activitySimulated) saver->callbacks_.activitySimulated();
    return replied;
}

int ScreensaverInterface::onNameOwnerChanged(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* saver = static_cast<ScreensaverInterface*>(self);
    DCHECK_ON_THREAD(saver->thread_);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
    saver->nameOwnerChanged(text(name), text(newOwner));
    return 0;
}

int ScreensaverInterface::onOtherActiveChanged(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* saver = static_cast<ScreensaverInterface*>(self);
    DCHECK_ON_THREAD(saver->thread_);
    // Only the name's owner speaks for the session; our own signal comes
    // back to us too.
    if (saver->owned() || saver->nameOwner_ != text(sd_bus_message_get_sender(message))) return 0;
    // An unreadable signal counts as inactive.
    const bool active = readFlag(message);
    if (active == saver->otherActive_) return 0;
    saver->otherActive_ = active;
    appLog(LogLevel::Info, "The desktop's screensaver is {}", active ? "active" : "inactive");
    if (saver->callbacks_.desktopSaverActive) saver->callbacks_.desktopSaverActive(active);
    return 0;
}

int ScreensaverInterface::onKdeInhibit(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* saver = static_cast<ScreensaverInterface*>(self);
    DCHECK_ON_THREAD(saver->thread_);
    // Serves both the HasInhibitChanged signal and the HasInhibit reply, each of which carries one
    // boolean. An error reply counts as not inhibited.
    saver->kdeInhibited_ = readFlag(message);
    saver->updateInhibited();
    return 0;
}

int ScreensaverInterface::onGnomeInhibitorsChanged(sd_bus_message*, void* self, sd_bus_error*) {
    auto* saver = static_cast<ScreensaverInterface*>(self);
    DCHECK_ON_THREAD(saver->thread_);
    // The signals name the inhibitor, not what it inhibits: ask again.
    saver->gnomeQuery_ = callAsync(saver->bus_, kGnomeName, kGnomePath, kGnomeName, "IsInhibited",
                                   &onGnomeIsInhibited, saver, kGnomeInhibitIdle);
    return 0;
}

int ScreensaverInterface::onGnomeIsInhibited(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* saver = static_cast<ScreensaverInterface*>(self);
    DCHECK_ON_THREAD(saver->thread_);
    // The question was asked for the idle flag only, so this says whether anything holds off
    // GNOME's idle state.
    saver->gnomeInhibited_ = readFlag(message);
    saver->updateInhibited();
    return 0;
}

}  // namespace quillora::desktop
