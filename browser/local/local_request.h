// The request record of the local hosts and how it is built from the
// runtime's request.
//
// Built once per request on the runtime's IO thread by the resource handler,
// which owns it; afterwards only read, by the host handler on its worker.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/request.h"

namespace quillora {

using Bytes = std::vector<std::uint8_t>;

struct LocalRequest {
    // The URL's path, percent escapes kept; empty when the URL does not parse.
    std::string path;
    // Exactly as the browser sent it; handlers compare it case-sensitively.
    std::string method;
    // Names compare byte for byte ("Range" is not "range"); a repeated name
    // keeps its first value.
    std::map<std::string, std::string> headers;
    // Neither keys nor values are decoded; a repeated key keeps its last value.
    std::map<std::string, std::string> query;
    // The bytes elements of the upload data, in order; files are left out.
    Bytes body;
};

// The query string (without "?") cut at every "&"; an item without "=" is
// skipped, the rest split at its first "=".
std::map<std::string, std::string> splitQuery(std::string_view query);

LocalRequest buildLocalRequest(const runtime::Request& request);

}  // namespace quillora
