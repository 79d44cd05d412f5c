/*
 * Fills the shared parts of a LocalResponse: the cross-origin header and default MIME type every
 * host starts with, the pre-flight headers answered with 204, and a text body.
 */
#include "browser/local/local_response.h"

namespace quillora {

void startAnswer(LocalResponse& response, std::string_view defaultMimeType) {
    response.headers["Access-Control-Allow-Origin"] = "*";
    response.mimeType = defaultMimeType;
}

int answerPreflight(LocalResponse& response, std::string_view allowedMethods) {
    response.headers["Access-Control-Allow-Methods"] = allowedMethods;
    response.headers["Access-Control-Allow-Headers"] = "accept, content-type";
    response.headers["Access-Control-Max-Age"] = "5";
    return 204;
}

void setBodyText(LocalResponse& response, std::string_view text) {
    response.body.assign(text.begin(), text.end());
}

}  // namespace quillora
