/*
 * Sets the wallpaper rotation interval from a JSON body, answering 400 with the parser's error
 * number when the body is not JSON.
 */
#include "browser/settings/wallpaper_settings_handler.h"

#include "browser/settings/request_body.h"

namespace quillora {

int WallpaperSettingsHandler::handle(const LocalRequest& request, LocalResponse& response) {
    if (request.method != "PUT") return kNotServed;
    int errorNumber = 0;
    const auto document = parseJsonBody(request.body, errorNumber);
    if (!document) return answerBadJson(response, errorNumber);
    // 60 is sent whenever the key is absent or its value is negative, fractional or not a number;
    // e.g. {"rotate-frequency": -5} sets 60.
    std::int32_t seconds = 60;
    if (document->is_object() && document->contains("rotate-frequency")) {
        const auto& value = (*document)["rotate-frequency"];
        // Only a non-negative integer counts; a value beyond 32 bits wraps.
        if (value.is_number_unsigned())
            seconds = static_cast<std::int32_t>(value.get<std::uint64_t>());
    }
    return statusOf(settings_.setRotationFrequency(seconds));
}

}  // namespace quillora
