/*
 * Sends one desktop notification and waits briefly for the notification service's reply, logging
 * any failure with its reason.
 */
#include "desktop/bus/notification.h"

#include <cstdint>

#include "common/app_log.h"
#include "desktop/bus/bus_connection.h"
#include "platform/notify/notify_call.h"

namespace quillora::desktop {
namespace {

constexpr std::uint64_t kTimeoutUs = 2'000'000;

}  // namespace

bool showNotification(sd_bus* session, const std::string& summary, const std::string& body) {
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // Nothing to click: no window of the service's could answer it.
    const platform::notify::NotifyArguments arguments{
        .appName = "Quillora", .summary = summary, .body = body};
    // Building the call and sending it share `result`, so a failed build skips the send and is
    // logged the same way.
    int result = platform::notify::newNotifyCall(session, arguments, &call);
    // Waits at most two seconds; the reply's contents are not read.
    if (result >= 0) result = sd_bus_call(session, call, kTimeoutUs, &error, &reply);
    if (result < 0) {
        appLog(LogLevel::Warning, "No desktop notification \"{}\": {}", summary,
               describeBusError(error, result));
    }
    // Released on every path; any of the three may still be unset or null here.
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    return result >= 0;
}

}  // namespace quillora::desktop
