#include "platform/notify/desktop_notifications.h"

#include <systemd/sd-bus.h>

#include <cstdio>

#include "platform/notify/notify_icon.h"

namespace quillora::platform::notify {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// The icon in the hicolor theme, and the desktop entry (quillora.desktop)
// that the notification server may show the program's name and icon from.
constexpr const char* kIconName = "quillora";
constexpr const char* kDesktopEntry = "quillora";

void writeToStandardError(const Balloon& balloon) {
    std::fprintf(stderr, "%s: %s\n", balloon.title.c_str(), balloon.text.c_str());
    std::fflush(stderr);
}

}  // namespace

DesktopNotifications& DesktopNotifications::instance() {
    static DesktopNotifications notifications;
    return notifications;
}

DesktopNotifications::DesktopNotifications() {
    moduleThread_.detach();
    thread_.post([this] {
        DCHECK_ON_THREAD(moduleThread_);
        sd_bus* bus = thread_.bus();
        canNotify_ = bus != nullptr &&
                     sd_bus_match_signal(bus, nullptr, nullptr, kPath, kService, "ActionInvoked",
                                         &DesktopNotifications::onActionInvoked, this) >= 0;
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
    lastId_[{balloon.window, balloon.iconId}] = id;
}

// Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
// expire_timeout): the "default" action is what a click on the body invokes.
std::uint32_t DesktopNotifications::notify(sd_bus* bus, const Balloon& balloon) {
    DCHECK_ON_THREAD(moduleThread_);
    const auto previous = lastId_.find({balloon.window, balloon.iconId});
    const std::uint32_t replaces = previous == lastId_.end() ? 0 : previous->second;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int called = sd_bus_call_method(
        bus, kService, kPath, kService, "Notify", &error, &reply, "susssasa{sv}i",
        balloon.appName.c_str(), replaces, kIconName, balloon.title.c_str(), balloon.text.c_str(),
        2, "default", "Open", 1, "desktop-entry", "s", kDesktopEntry, balloon.timeoutMs);
    std::uint32_t id = 0;
    if (called < 0 || sd_bus_message_read(reply, "u", &id) < 0) id = 0;
    sd_bus_message_unref(reply);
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
    if (target == notifications->targets_.end() || std::string_view(action) != "default") return 0;
    (void)postMessage(target->second.window, target->second.callbackMessage, target->second.iconId,
                      kNinBalloonUserClick);
    return 0;
}

}  // namespace quillora::platform::notify
