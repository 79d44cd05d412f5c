#include "platform/notify/desktop_notifications.h"

#include <sys/eventfd.h>
#include <systemd/sd-bus.h>

#include <cstdio>
#include <memory>

#include "platform/notify/bus_wait.h"
#include "platform/notify_icon.h"
#include "platform/thread_start.h"

namespace quillora::platform::notify {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr std::uint64_t kCallTimeoutUs = 2'000'000;
// The icon in the hicolor theme, and the desktop entry (quillora.desktop)
// that the notification server may show the program's name and icon from.
constexpr const char* kIconName = "quillora";
constexpr const char* kDesktopEntry = "quillora";

struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusDeleter>;

void writeToStandardError(const Balloon& balloon) {
    std::fprintf(stderr, "%s: %s\n", balloon.title.c_str(), balloon.text.c_str());
    std::fflush(stderr);
}

// The user's session bus, or none; the bus's default timeout (25 s) would
// hold every later balloon behind one that hangs.
Bus openSessionBus() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return nullptr;
    sd_bus_set_method_call_timeout(bus, kCallTimeoutUs);
    return Bus(bus);
}

}  // namespace

DesktopNotifications& DesktopNotifications::instance() {
    static DesktopNotifications notifications;
    return notifications;
}

DesktopNotifications::DesktopNotifications() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    moduleThread_.detach();
    thread_ = startThread([this] { run(); });
}

DesktopNotifications::~DesktopNotifications() {
    {
        platform::MutexLock lock(mutex_);
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    (void)::write(wake_.get(), &one, sizeof one);
    thread_.join();
}

void DesktopNotifications::show(Balloon balloon) {
    {
        platform::MutexLock lock(mutex_);
        queue_.push_back(std::move(balloon));
    }
    const std::uint64_t one = 1;
    (void)::write(wake_.get(), &one, sizeof one);
}

bool DesktopNotifications::takeQueued(std::deque<Balloon>& out) {
    platform::MutexLock lock(mutex_);
    out.swap(queue_);
    return !stopping_;
}

void DesktopNotifications::run() {
    DCHECK_ON_THREAD(moduleThread_);
    Bus bus = openSessionBus();
    if (bus && sd_bus_match_signal(bus.get(), nullptr, nullptr, kPath, kService, "ActionInvoked",
                                   &DesktopNotifications::onActionInvoked, this) < 0) {
        bus.reset();
    }
    for (;;) {
        std::deque<Balloon> balloons;
        const bool going = takeQueued(balloons);
        for (const Balloon& balloon : balloons) {
            const std::uint32_t id = bus ? notify(bus.get(), balloon) : 0;
            if (id == 0) {
                writeToStandardError(balloon);
                continue;
            }
            targets_[id] = {balloon.window, balloon.iconId, balloon.callbackMessage};
            lastId_[{balloon.window, balloon.iconId}] = id;
        }
        if (!going) return;
        if (bus) {
            while (sd_bus_process(bus.get(), nullptr) > 0) {
            }
        }
        waitForWakeOrBus(wake_.get(), bus.get());
    }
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
