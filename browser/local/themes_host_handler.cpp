/*
 * Builds the route table through the set-up at construction, then sends each request to the first
 * matching endpoint. Without a set-up the table stays empty, so every request gets 501.
 */
#include "browser/local/themes_host_handler.h"

namespace quillora {

ThemesHostHandler::ThemesHostHandler(const ThemesSetup& setup) {
    if (setup) backEnd_ = setup(table_);
}

int ThemesHostHandler::handle(const LocalRequest& request, LocalResponse& response) {
    startAnswer(response, "text/plain");
    if (RouteHandler* route = table_.match(request.path)) {
        return route->handleRequest(request, response);
    }
    return 501;
}

}  // namespace quillora
