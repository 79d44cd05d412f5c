/*
 * Screensaver route handlers: each checks the method, makes one back-end call and maps its result
 * with statusOf, writing a text body only for GET and for a bad timeout; other methods answer 501.
 */
#include "browser/settings/screensaver_endpoints.h"

#include "browser/settings/request_body.h"

namespace quillora {

int ScreensaverActivationHandler::handle(const LocalRequest& request, LocalResponse&) {
    // The request body is ignored and nothing is written to the response.
    if (request.method != "PUT") return kNotServed;
    return statusOf(settings_.activateScreensaver());
}

int ScreensaverSettingsHandler::handle(const LocalRequest& request, LocalResponse& response) {
    if (request.method == "PUT") return put(request, response);
    if (request.method != "GET") return kNotServed;
    const bool secure = settings_.isScreensaverSecure();
    const std::int32_t timeout = settings_.getScreensaverTimeout();
    return answerText(response, 200,
                      "{\"screensaver_logon_screen\": " + std::string(jsonBool(secure)) +
                          ", \"screensaver_timeout\": " + std::to_string(timeout) + "}");
}

int ScreensaverSettingsHandler::put(const LocalRequest& request, LocalResponse& response) {
    const auto name = settingNameFromPath(pattern(), request.path);
    if (name == "screensaver-logon-screen") {
        // Only the exact body "true" enables it; "True", "1" or "true\n" all set false.
        const bool secure = std::string(request.body.begin(), request.body.end()) == "true";
        return statusOf(settings_.setScreensaverSecure(secure));
    }
    if (name == "screensaver-timeout") {
        std::string failure;
        const auto seconds = parseIntegerBody(request.body, failure);
        if (!seconds) return answerBadTimeout(response, failure);
        return statusOf(settings_.setScreensaverTimeout(*seconds));
    }
    // A path with no name or an unlisted one, e.g. /screensaver/settings/foo, answers 501.
    return kNotServed;
}

}  // namespace quillora
