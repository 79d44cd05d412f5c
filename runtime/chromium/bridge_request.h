// A page's request to the bridge host (see bridge_script.h), decoded with
// every field checked: the page controls the whole body, so a field of the
// wrong type, a missing one or input nested deeper than any value the page
// script sends is refused as a whole, before anything walks over it.
//
// Pure functions; called on the IO thread by the PageBridge, and by tests
// and the fuzzer on theirs.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace quillora::runtime {

// How deep a request body may nest. The page script cuts values at depth 32
// (kMaxValueDepth) and one level of a value takes at most three levels of
// JSON (an object's "p", a member's pair, the member's value), inside the
// request object and its argument list.
inline constexpr int kMaxBridgeRequestDepth = 3 * 33 + 4;

struct BridgeRequest {
    enum class Kind { Context, Call, Menu, Drag };
    Kind kind = Kind::Context;
    // Context: the page target the script was made for, and the address the
    // document reports for itself.
    std::string target;
    std::string url;
    // Call, menu and drag: the page context (ours) that sends it.
    std::int64_t context = 0;
    // Call: our function's number and the encoded arguments (an array).
    std::int64_t function = 0;
    nlohmann::json arguments = nlohmann::json::array();
    // Menu: where the menu was asked for, and the link under the pointer.
    int x = 0;
    int y = 0;
    std::string link;
    // Drag: what the dragged data holds.
    bool files = false;
    bool links = false;
};

// Decodes the request to `path` (what follows the bridge origin and its
// "/") with `body`. Answers the HTTP status the page gets when the request
// goes no further: 200 when `out` holds the request, 404 for a path the
// bridge does not serve, 400 for a body that is no request of that path.
[[nodiscard]] int decodeBridgeRequest(std::string_view path, std::string_view body,
                                      BridgeRequest& out);

// The body of a paused request (Fetch.requestPaused's "request"): its
// "postData", else its "postDataEntries" put together.
std::string bridgeRequestBody(const nlohmann::json& pausedRequest);

// Whether the document at `url` can have sent the paused request. The
// browser writes the Origin header of a cross-origin request itself, so a
// page cannot claim the address of another origin; documents without one
// (file:, about:, sandboxed frames) send "null". True when the request
// carries no Origin header.
bool sentByDocumentAt(const nlohmann::json& pausedRequest, std::string_view url);

}  // namespace quillora::runtime
