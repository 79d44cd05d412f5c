/*
 * Maps the assistant requests onto the settings back end: GET answers the start-with-the-session
 * choice as a one-member JSON object, PUT stores a new choice or starts the assistant, and any
 * other method stays unserved.
 */
#include "browser/settings/assistant_endpoints.h"

#include "browser/settings/request_body.h"

namespace quillora {

int AssistantSettingsHandler::handle(const LocalRequest& request, LocalResponse& response) {
    if (request.method == "GET") {
        return answerText(response, 200,
                          "{\"enable-assistant-startup\": " +
                              std::string(jsonBool(settings_.isAssistantStartup())) + "}");
    }
    if (request.method != "PUT") return kNotServed;
    int errorNumber = 0;
    const auto document = parseJsonBody(request.body, errorNumber);
    if (!document) return answerBadJson(response, errorNumber);
    // A parsed body without a boolean under the key, such as [] or {"enable-assistant-startup":
    // 0}, turns startup on.
    bool enabled = true;
    if (document->is_object() && document->contains("enable-assistant-startup")) {
        const auto& value = (*document)["enable-assistant-startup"];
        if (value.is_boolean()) enabled = value.get<bool>();
    }
    return statusOf(settings_.setAssistantStartup(enabled));
}

int AssistantLaunchHandler::handle(const LocalRequest& request, LocalResponse&) {
    if (request.method != "PUT") return kNotServed;
    return statusOf(settings_.launchAssistant());
}

}  // namespace quillora
