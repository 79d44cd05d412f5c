/*
 * Answers the power endpoint: GET gathers both timeouts and the laptop flag into one JSON object,
 * PUT takes one integer body and gives it to both the display and the lock timeout.
 */
#include "browser/settings/power_settings_handler.h"

#include "browser/settings/request_body.h"

namespace quillora {
namespace {

// For acValue 600 and dcValue 300 this gives {"ac_value": 600, "dc_value": 300}.
std::string timeoutJson(const PowerTimeout& timeout) {
    return "{\"ac_value\": " + std::to_string(timeout.acValue) +
           ", \"dc_value\": " + std::to_string(timeout.dcValue) + "}";
}

}  // namespace

int PowerSettingsHandler::handle(const LocalRequest& request, LocalResponse& response) {
    if (request.method == "PUT") return put(request, response);
    if (request.method != "GET") return kNotServed;
    const PowerTimeout display = settings_.getDisplayTimeout();
    const PowerTimeout lock = settings_.getLockscreenTimeout();
    const bool laptop = settings_.isLaptop();
    return answerText(response, 200,
                      "{\"is_laptop\": " + std::string(jsonBool(laptop)) +
                          ", \"turn_off_displays_timeout\": " + timeoutJson(display) +
                          ", \"lockscreen_timeout\": " + timeoutJson(lock) + "}");
}

int PowerSettingsHandler::put(const LocalRequest& request, LocalResponse& response) {
    // Only the turn-off-displays-timeout setting is written through the path; any other name is
    // unserved.
    if (settingNameFromPath(pattern(), request.path) != "turn-off-displays-timeout")
        return kNotServed;
    std::string failure;
    const auto seconds = parseIntegerBody(request.body, failure);
    if (!seconds) return answerBadTimeout(response, failure);
    const auto value = static_cast<std::uint32_t>(*seconds);
    // The display goes first and its failure leaves the lock timeout untouched; otherwise a body
    // of 300 sets both to 300 s and the lock write decides the status.
    if (const ErrorCode code = settings_.setDisplayTimeout(value); code != ErrorCode::kSuccess) {
        return statusOf(code);
    }
    return statusOf(settings_.setLockscreenTimeout(value));
}

}  // namespace quillora
