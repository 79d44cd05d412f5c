/*
 * Serves only the path /native. OPTIONS gets a pre-flight allowing POST. POST looks up the
 * messageid query value in a fixed table of two message names and passes the matching notifier
 * kind and the "new" flag to the notifier. Anything else gets 501 with a text body. The notifier's
 * code becomes the HTTP status through responseStatusFor.
 */
#include "browser/local/notifications_host_handler.h"

#include <map>
#include <string>

namespace quillora {
namespace {

const std::map<std::string, std::int32_t, std::less<>>& messageTable() {
    static const std::map<std::string, std::int32_t, std::less<>> table{
        {"riruzuzezurizi.newclient", AssistantNotifier::kNewClient},
        {"riruzuzezurizi.newcontent", AssistantNotifier::kNewContent},
    };
    return table;
}

}  // namespace

NotificationsHostHandler::NotificationsHostHandler()
    : NotificationsHostHandler(std::make_unique<AssistantNotifier>()) {}

NotificationsHostHandler::NotificationsHostHandler(std::unique_ptr<AssistantNotifier> notifier)
    : notifier_(std::move(notifier)) {}

int NotificationsHostHandler::handle(const LocalRequest& request, LocalResponse& response) {
    startAnswer(response, "text/plain");
    if (request.path == "/native") {
        if (request.method == "OPTIONS") return answerPreflight(response, "POST");
        if (request.method == "POST") return post(request, response);
    }
    setBodyText(response, "Request was unhandled");
    return 501;
}

int NotificationsHostHandler::post(const LocalRequest& request, LocalResponse& response) {
    const auto isNew = request.query.find("new");
    // Only the exact value "true" sets the flag; a missing or differently cased value gives false.
    const bool flag = isNew != request.query.end() && isNew->second == "true";
    const auto id = request.query.find("messageid");
    if (id == request.query.end()) {
        setBodyText(response, "messageid is a required parameter");
        return 400;
    }
    const auto& table = messageTable();
    const auto kind = table.find(id->second);
    if (kind == table.end()) {
        // The unknown id is echoed back in the body, for example "x is not a valid message".
        setBodyText(response, id->second + " is not a valid message");
        return 400;
    }
    return responseStatusFor(notifier_->notify(kind->second, flag));
}

}  // namespace quillora
