#include "desktop/bus/notification.h"

#include <cstdint>

#include "common/app_log.h"
#include "desktop/bus/bus_connection.h"

namespace quillora::desktop {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr std::uint64_t kTimeoutUs = 2'000'000;
// The server's default time on screen.
constexpr std::int32_t kDefaultExpiry = -1;

}  // namespace

bool showNotification(sd_bus* session, const std::string& summary, const std::string& body) {
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
    // expire_timeout).
    int result =
        sd_bus_message_new_method_call(session, &call, kService, kPath, kService, "Notify");
    if (result >= 0) {
        result = sd_bus_message_append(call, "susssasa{sv}i", "Quillora", 0u, "", summary.c_str(),
                                       body.c_str(), 0, 0, kDefaultExpiry);
    }
    if (result >= 0) result = sd_bus_call(session, call, kTimeoutUs, &error, &reply);
    if (result < 0) {
        appLog(LogLevel::Warning, "No desktop notification \"{}\": {}", summary,
               describeBusError(error, result));
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    return result >= 0;
}

}  // namespace quillora::desktop
