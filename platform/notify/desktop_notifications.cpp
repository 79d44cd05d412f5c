/*
 * Shows balloons as desktop notifications through the BusThread of one process-wide instance. show
 * posts each balloon to that thread. deliver calls Notify there and records which window and icon
 * the returned id belongs to. onActionInvoked turns the default action on a recorded id into a
 * posted balloon-click message. Without a bus, a signal match or an id from Notify, the balloon
 * goes to standard error instead.
 */
#include "platform/notify/desktop_notifications.h"

#include <systemd/sd-bus.h>

#include <cstdio>

#include "platform/notify/notify_call.h"
#include "platform/notify/notify_icon.h"

namespace quillora::platform::notify {
namespace {

void writeToStandardError(const Balloon& balloon) {
    std::fprintf(stderr, "%s: %s\n", balloon.title.c_str(), balloon.text.c_str());
    std::fflush(stderr);
}

}  // namespace

DesktopNotifications& DesktopNotifications::instance() {
    // A function-local static, made once on first use even across threads.
    static DesktopNotifications notifications;
    return notifications;
}

DesktopNotifications::DesktopNotifications() {
    moduleThread_.detach();
    // Set by the first posted job, so every deliver posted later sees it.
    thread_.post([this] {
        DCHECK_ON_THREAD(moduleThread_);
        sd_bus* bus = thread_.bus();
        canNotify_ =
            bus != nullptr &&
            sd_bus_match_signal(bus, nullptr, nullptr, kNotificationsPath, kNotificationsService,
                                "ActionInvoked", &DesktopNotifications::onActionInvoked, this) >= 0;
    });
}

void DesktopNotifications::show(Balloon balloon) {
    thread_.post([this, balloon = std::move(balloon)] { deliver(balloon); });
}

void DesktopNotifications::deliver(const Balloon& balloon) {
    DCHECK_ON_THREAD(moduleThread_);
    const std::uint32_t id = canNotify_ ? notify(thread_.bus(), balloon) : 0;
    if (id == 0) {
        writeToStandardError(balloon);
        return;
    }
    targets_[id] = {balloon.window, balloon.iconId, balloon.callbackMessage};
    // lastId_ keeps the latest id per window and icon, so the next balloon for that icon passes it
    // as replaces and takes that notification's place.
    lastId_[{balloon.window, balloon.iconId}] = id;
}

// A click on the body comes back as ActionInvoked (onActionInvoked).
std::uint32_t DesktopNotifications::notify(sd_bus* bus, const Balloon& balloon) {
    DCHECK_ON_THREAD(moduleThread_);
    const auto previous = lastId_.find({balloon.window, balloon.iconId});
    NotifyArguments arguments{.appName = balloon.appName,
                              .replaces = previous == lastId_.end() ? 0 : previous->second,
                              .summary = balloon.title,
                              .body = balloon.text,
                              .clickable = true,
                              .timeoutMs = balloon.timeoutMs};
    sd_bus_message* call = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // 0: the bus's default time for an answer, as for any method call.
    int called = newNotifyCall(bus, arguments, &call);
    if (called >= 0) called = sd_bus_call(bus, call, 0, &error, &reply);
    std::uint32_t id = 0;
    // After a failed call the read is skipped by the short-circuit.
    if (called < 0 || sd_bus_message_read(reply, "u", &id) < 0) id = 0;
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    sd_bus_error_free(&error);
    return id;
}

int DesktopNotifications::onActionInvoked(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* notifications = static_cast<DesktopNotifications*>(self);
    DCHECK_ON_THREAD(notifications->moduleThread_);
    std::uint32_t id = 0;
    const char* action = nullptr;
    if (sd_bus_message_read(message, "us", &id, &action) < 0 || action == nullptr) return 0;
    const auto target = notifications->targets_.find(id);
    // Only the "default" action, a click on the body, posts; other action keys and unrecorded ids
    // are ignored.
    if (target == notifications->targets_.end() || std::string_view(action) != "default") return 0;
    (void)postMessage(target->second.window, target->second.callbackMessage, target->second.iconId,
                      kNinBalloonUserClick);
    return 0;
}

}  // namespace quillora::platform::notify
