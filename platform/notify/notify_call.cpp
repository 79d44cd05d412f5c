#include "platform/notify/notify_call.h"

namespace quillora::platform::notify {
namespace {

// The icon in the hicolor theme, and the desktop entry (quillora.desktop)
// that the notification server may show the program's name and icon from.
constexpr const char* kIconName = "quillora";
constexpr const char* kDesktopEntry = "quillora";

}  // namespace

// Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
// expire_timeout).
int newNotifyCall(sd_bus* bus, const NotifyArguments& arguments, sd_bus_message** call) {
    *call = nullptr;
    sd_bus_message* message = nullptr;
    int result = sd_bus_message_new_method_call(
        bus, &message, kNotificationsService, kNotificationsPath, kNotificationsService, "Notify");
    if (result < 0) return result;
    result = sd_bus_message_append(message, "susss", arguments.appName.c_str(), arguments.replaces,
                                   kIconName, arguments.summary.c_str(), arguments.body.c_str());
    if (result >= 0) {
        result = arguments.clickable ? sd_bus_message_append(message, "as", 2, "default", "Open")
                                     : sd_bus_message_append(message, "as", 0);
    }
    if (result >= 0) {
        result = sd_bus_message_append(message, "a{sv}i", 1, "desktop-entry", "s", kDesktopEntry,
                                       arguments.timeoutMs);
    }
    if (result < 0) {
        sd_bus_message_unref(message);
        return result;
    }
    *call = message;
    return result;
}

}  // namespace quillora::platform::notify
