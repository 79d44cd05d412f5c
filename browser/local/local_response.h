// The answer record that a host handler fills, and the conventions every
// local host follows when it starts an answer.
//
// Created empty by the resource handler for each request and filled by the
// host handler on its worker; then handed, whole, to the runtime's IO thread.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "browser/local/local_request.h"

namespace quillora {

struct LocalResponse {
    std::string mimeType;
    Bytes body;
    // Setting a name that is present replaces its value.
    std::map<std::string, std::string> headers;
};

// Every host's first step: "Access-Control-Allow-Origin" = "*" and the host's
// default MIME type.
void startAnswer(LocalResponse& response, std::string_view defaultMimeType);

// The pre-flight headers with the given "Access-Control-Allow-Methods";
// answers 204, the status to return.
int answerPreflight(LocalResponse& response, std::string_view allowedMethods);

// Replaces the body by the bytes of `text` (no terminating zero).
void setBodyText(LocalResponse& response, std::string_view text);

}  // namespace quillora
