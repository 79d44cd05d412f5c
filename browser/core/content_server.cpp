/*
 * Builds content-server addresses from an origin, which is either the environment's value when it
 * checks out or the built-in one.
 */
#include "browser/core/content_server.h"

#include <cstdlib>

namespace quillora {

std::string contentServerOrigin() {
    const char* configured = std::getenv("QUILLORA_CONTENT_SERVER");
    std::string origin = configured != nullptr ? configured : "";
    const bool isWebOrigin = (origin.starts_with("http://") && origin.size() > 7) ||
                             (origin.starts_with("https://") && origin.size() > 8);
    if (!isWebOrigin) return std::string(kBuiltInContentServer);
    while (origin.ends_with('/')) origin.pop_back();
    return origin;
}

std::string contentServerAddress(std::string_view path) {
    return contentServerOrigin() + std::string(path);
}

}  // namespace quillora
