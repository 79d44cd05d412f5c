/*
 * Turns a page's bridge request into a BridgeRequest, and checks the paused requests that carry
 * these requests. decodeBridgeRequest picks a route by path and parses the body in two passes: a
 * depth-only SAX pass through DepthCheck, then the real parse. It then hands the object to that
 * route's decoder, which fills only its kind's fields. bridgeRequestBody and sentByDocumentAt both
 * read the "request" object of a paused fetch. The first recovers the text the script posted, and
 * the second compares the request's Origin header with the document's origin.
 */
#include "runtime/chromium/bridge_request.h"

#include "runtime/chromium/base64.h"
#include "runtime/chromium/json_members.h"
#include "runtime/url_parts.h"

#include <strings.h>

#include <cmath>
#include <limits>
#include <optional>

namespace quillora::runtime {
namespace {

using nlohmann::json;

// Counts how deep the text nests and stops the parse at the first level too
// deep, so that no recursive walk (a copy, a comparison, our decoder) ever
// sees such a value. Everything else is accepted as it comes.
class DepthCheck : public nlohmann::json_sax<json> {
  public:
    explicit DepthCheck(int limit) : limit_(limit) {}
    bool tooDeep() const { return tooDeep_; }

    // json_sax methods:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    // Malformed text also ends the pass with false, so parseBounded refuses it before the second
    // parse; tooDeep_ tells the two causes apart, but both lead to nullopt.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // Each object or array opening counts one level, and returning false here makes sax_parse stop
    // at once. With the limit of 3 * 33 + 4 = 103, the 103rd nested opening passes; the 104th sets
    // tooDeep_ and ends the pass.
    bool enter() {
        tooDeep_ = ++depth_ > limit_;
        return !tooDeep_;
    }
    // Closing needs no check, because the depth only falls here.
    bool leave() {
        --depth_;
        return true;
    }

    const int limit_;
    int depth_ = 0;
    bool tooDeep_ = false;
};

// The body as JSON when it is well formed and nests no deeper than allowed.
std::optional<json> parseBounded(std::string_view body) {
    DepthCheck check(kMaxBridgeRequestDepth);
    if (!json::sax_parse(body, &check) || check.tooDeep()) {
        return std::nullopt;
    }
    // The value is built only once the text is known to be within the depth limit; with exceptions
    // off, a parse failure comes back as a discarded value rather than a throw.
    json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

// A coordinate of a pointer event: any finite number, held to int's range
// (the page may be zoomed, so it need not be whole).
bool readCoordinate(const json& object, const char* key, int& out) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return false;
    const double value = found->get<double>();
    if (!std::isfinite(value)) return false;
    // Clamping: 1e12 becomes INT_MAX and -1e12 becomes INT_MIN, while 12.7 is truncated toward
    // zero to 12. Infinities and NaN were refused above, since casting them to int is undefined.
    constexpr double kLow = std::numeric_limits<int>::min(),
                     kHigh = std::numeric_limits<int>::max();
    out = static_cast<int>(value < kLow ? kLow : value > kHigh ? kHigh : value);
    return true;
}

bool decodeContext(const json& message, BridgeRequest& out) {
    // A reader answering false stops the chain at once, and decodeBridgeRequest then answers 400
    // for the whole request.
    return readText(message, "t", out.target) && readText(message, "u", out.url);
}

bool decodeCall(const json& message, BridgeRequest& out) {
    if (!readInteger(message, "c", out.context) || !readInteger(message, "f", out.function)) {
        return false;
    }
    const auto arguments = message.find("a");
    // The argument list is kept as the array it came in; its elements are not checked at this
    // stage.
    if (arguments == message.end() || !arguments->is_array()) return false;
    out.arguments = *arguments;
    return true;
}

bool decodeMenu(const json& message, BridgeRequest& out) {
    return readInteger(message, "c", out.context) && readCoordinate(message, "x", out.x) &&
           readCoordinate(message, "y", out.y) && readText(message, "l", out.link);
}

bool decodeDrag(const json& message, BridgeRequest& out) {
    return readInteger(message, "c", out.context) && readFlag(message, "f", out.files) &&
           readFlag(message, "l", out.links);
}

}  // namespace

int decodeBridgeRequest(std::string_view path, std::string_view body, BridgeRequest& out) {
    using Kind = BridgeRequest::Kind;
    struct Route {
        std::string_view path;
        Kind kind;
        bool (*decode)(const json&, BridgeRequest&);
    };
    static constexpr Route kRoutes[] = {
        {"context", Kind::Context, decodeContext},
        {"call", Kind::Call, decodeCall},
        {"menu", Kind::Menu, decodeMenu},
        {"drag", Kind::Drag, decodeDrag},
    };
    // Reset first, so no field of an earlier request survives in `out`, whatever this call
    // answers.
    out = BridgeRequest{};
    const Route* route = nullptr;
    // The comparison is exact and case-sensitive; the four paths differ, so at most one route
    // matches.
    for (const Route& candidate : kRoutes) {
        if (candidate.path == path) route = &candidate;
    }
    // An unknown path is answered before the body is touched, so its body is never parsed.
    if (route == nullptr) return 404;
    const std::optional<json> message = parseBounded(body);
    if (!message || !message->is_object()) return 400;
    // Kind is set before decoding. On failure, the reset below returns `out` to its defaults and
    // drops any fields the decoder filled before it stopped.
    out.kind = route->kind;
    if (!route->decode(*message, out)) {
        out = BridgeRequest{};
        return 400;
    }
    return 200;
}

std::string bridgeRequestBody(const json& pausedRequest) {
    if (!pausedRequest.is_object()) return {};
    std::string body;
    // postData wins whenever it is non-empty; otherwise the postDataEntries are joined.
    if (readText(pausedRequest, "postData", body) && !body.empty()) return body;
    const auto entries = pausedRequest.find("postDataEntries");
    if (entries == pausedRequest.end() || !entries->is_array()) return body;
    for (const auto& entry : *entries) {
        std::string bytes;
        // Entries that are not objects, lack a text "bytes" member, or whose base64 does not
        // decode are skipped; the rest are appended in order.
        if (!entry.is_object() || !readText(entry, "bytes", bytes)) continue;
        if (auto decoded = base64Decode(bytes)) body += *decoded;
    }
    return body;
}

bool sentByDocumentAt(const json& pausedRequest, std::string_view url) {
    const auto headers = pausedRequest.find("headers");
    // Without a headers object there is nothing to compare, so the request passes.
    if (!pausedRequest.is_object() || headers == pausedRequest.end() || !headers->is_object()) {
        return true;
    }
    for (const auto& [name, value] : headers->items()) {
        // Header names compare case-insensitively, so "Origin" and "ORIGIN" both match, and the
        // first match decides.
        if (name.size() != 6 || strncasecmp(name.c_str(), "origin", 6) != 0) continue;
        if (!value.is_string()) return false;
        const std::string& origin = value.get_ref<const std::string&>();
        // "null" is accepted only for a document whose OriginOf is empty; any other value must
        // equal OriginOf(url) exactly, and a non-string value is refused above.
        return origin == "null" ? OriginOf(url).empty() : origin == OriginOf(url);
    }
    return true;
}

}  // namespace quillora::runtime
