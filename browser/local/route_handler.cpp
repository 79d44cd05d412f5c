/*
 * Pre-flight requests never reach the endpoint's own handle; they get 204 with methods() as the
 * allowed list.
 */
#include "browser/local/route_handler.h"

namespace quillora {

int RouteHandler::handleRequest(const LocalRequest& request, LocalResponse& response) {
    if (request.method == "OPTIONS") return answerPreflight(response, methods());
    return handle(request, response);
}

}  // namespace quillora
