/*
 * Keeps endpoints in a map keyed by pattern text and answers the first whose regular expression
 * matches the whole path.
 */
#include "browser/local/route_table.h"

#include <regex>

namespace quillora {

bool RouteTable::add(std::unique_ptr<RouteHandler> route) {
    std::string pattern = route->pattern();
    // The flag from try_emplace is false for a duplicate pattern, and the route is then dropped
    // along with the parameter.
    return routes_.try_emplace(std::move(pattern), std::move(route)).second;
}

RouteHandler* RouteTable::match(const std::string& path) const {
    DCHECK_ON_THREAD(workerThread_);
    if (path.size() > kMaxRoutedPathLength) return nullptr;
    for (const auto& [pattern, route] : routes_) {
        if (std::regex_match(path, std::regex(pattern, std::regex::ECMAScript))) {
            return route.get();
        }
    }
    return nullptr;
}

}  // namespace quillora
