/*
 * Encodes router messages as process messages with a fixed slot layout and decodes them back with
 * strict checks. The kind, context id and request id come first, then the kind's own slots.
 * Decoding rejects a message whose name does not match its kind, whose size differs from that
 * kind's slot count, whose ids are not positive decimal text, or whose slots have other types. Two
 * helpers carry 64-bit query ids to the page as an int where they fit and as a double otherwise,
 * and take them back.
 */
#include "runtime/router_message.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quillora::runtime {
namespace {

using Kind = RouterMessage::Kind;
using Type = ListValue::Type;

// The slots of the argument list. Every message starts with its kind and the
// two ids; ids travel as decimal text because the list's integers are 32-bit.
enum Slot : std::size_t {
    // Query slots run from 3 to 7, so kQuerySlots is 8; answer slots run from 3 to 5, so
    // kAnswerSlots is 6; a cancel has no slots of its own, so kCancelSlots is 3.
    kKindSlot,
    kContextSlot,
    kRequestSlot,
    kFirstOwnSlot,
    // Query:
    kFrameIdSlot = kFirstOwnSlot,
    kFrameUrlSlot,
    kMainFrameSlot,
    kRequestTextSlot,
    kPersistentSlot,
    kQuerySlots,
    // Answer:
    kSuccessSlot = kFirstOwnSlot,
    kResponseSlot,
    kErrorCodeSlot,
    kAnswerSlots,
    // Cancel:
    kCancelSlots = kFirstOwnSlot,
};

// Queries and answers share the name, as the page functions' messages always
// did; the kind slot tells them apart.
std::string nameFor(const MessageRouterConfig& config, Kind kind) {
    // Query and Answer both take the query function's name, and Cancel takes the cancel function's
    // name, each with "Msg" appended.
    return (kind == Kind::Cancel ? config.js_cancel_function : config.js_query_function) + "Msg";
}

std::size_t slotsOf(Kind kind) {
    switch (kind) {
        case Kind::Query:
            return kQuerySlots;
        case Kind::Answer:
            return kAnswerSlots;
        case Kind::Cancel:
            return kCancelSlots;
    }
    // Reached only for a value outside the three enumerators.
    return 0;
}

std::optional<std::int64_t> parseId(const std::string& text) {
    std::int64_t id = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, id);
    // from_chars must use up the whole text and give a positive value, so "12" parses, while
    // "12x", "-3", "0", empty text or a number beyond the int64 range all give nullopt.
    if (error != std::errc() || stop != end || id <= 0) return std::nullopt;
    return id;
}

bool typesAre(const ListValue& list, std::initializer_list<std::pair<std::size_t, Type>> slots) {
    for (const auto& [slot, type] : slots) {
        // GetType reads a missing slot as Null, so a list that is too short fails here instead of
        // being read out of range.
        if (list.GetType(slot) != type) return false;
    }
    return true;
}

// 2^53: beyond it a double no longer holds every whole number.
constexpr double kLargestExactDouble = 9007199254740992.0;

}  // namespace

ProcessMessageRef encodeRouterMessage(const MessageRouterConfig& config,
                                      const RouterMessage& message) {
    auto encoded = ProcessMessage::Create(nameFor(config, message.kind));
    ListValue& list = encoded->GetArgumentList();
    list.SetInt(kKindSlot, static_cast<int>(message.kind));
    // Ids travel as decimal text, so an id such as 5000000000, beyond 32-bit range, survives the
    // trip.
    list.SetString(kContextSlot, std::to_string(message.contextId));
    list.SetString(kRequestSlot, std::to_string(message.requestId));
    switch (message.kind) {
        case Kind::Query:
            list.SetString(kFrameIdSlot, message.frameId);
            list.SetString(kFrameUrlSlot, message.frameUrl);
            list.SetBool(kMainFrameSlot, message.mainFrame);
            list.SetString(kRequestTextSlot, message.request);
            list.SetBool(kPersistentSlot, message.persistent);
            break;
        case Kind::Answer:
            list.SetBool(kSuccessSlot, message.success);
            list.SetString(kResponseSlot, message.response);
            list.SetInt(kErrorCodeSlot, message.errorCode);
            break;
        case Kind::Cancel:
            break;
    }
    return encoded;
}

// An answer carries the query name, so checking the query and cancel names admits all three kinds.
bool isRouterMessage(const MessageRouterConfig& config, const ProcessMessage& message) {
    return message.GetName() == nameFor(config, Kind::Query) ||
           message.GetName() == nameFor(config, Kind::Cancel);
}

std::optional<RouterMessage> decodeRouterMessage(const MessageRouterConfig& config,
                                                 const ProcessMessage& message) {
    const ListValue& list = message.GetArgumentList();
    if (!typesAre(
            list,
            {{kKindSlot, Type::Int}, {kContextSlot, Type::String}, {kRequestSlot, Type::String}})) {
        return std::nullopt;
    }
    RouterMessage decoded;
    const int kind = list.GetInt(kKindSlot);
    // A kind value outside the range from Query to Answer is rejected before it is cast to the
    // enum.
    if (kind < static_cast<int>(Kind::Query) || kind > static_cast<int>(Kind::Answer))
        return std::nullopt;
    decoded.kind = static_cast<Kind>(kind);
    // A query sent under the cancel name, or an answer with seven slots, is rejected: the name and
    // the size must both match the kind.
    if (message.GetName() != nameFor(config, decoded.kind) ||
        list.GetSize() != slotsOf(decoded.kind)) {
        return std::nullopt;
    }
    const auto context = parseId(list.GetString(kContextSlot));
    const auto request = parseId(list.GetString(kRequestSlot));
    if (!context || !request) return std::nullopt;
    decoded.contextId = *context;
    decoded.requestId = *request;
    switch (decoded.kind) {
        case Kind::Query:
            if (!typesAre(list, {{kFrameIdSlot, Type::String},
                                 {kFrameUrlSlot, Type::String},
                                 {kMainFrameSlot, Type::Bool},
                                 {kRequestTextSlot, Type::String},
                                 {kPersistentSlot, Type::Bool}})) {
                return std::nullopt;
            }
            decoded.frameId = list.GetString(kFrameIdSlot);
            decoded.frameUrl = list.GetString(kFrameUrlSlot);
            decoded.mainFrame = list.GetBool(kMainFrameSlot);
            decoded.request = list.GetString(kRequestTextSlot);
            decoded.persistent = list.GetBool(kPersistentSlot);
            break;
        case Kind::Answer:
            if (!typesAre(list, {{kSuccessSlot, Type::Bool},
                                 {kResponseSlot, Type::String},
                                 {kErrorCodeSlot, Type::Int}})) {
                return std::nullopt;
            }
            decoded.success = list.GetBool(kSuccessSlot);
            decoded.response = list.GetString(kResponseSlot);
            decoded.errorCode = list.GetInt(kErrorCodeSlot);
            break;
        case Kind::Cancel:
            break;
    }
    return decoded;
}

V8ValueRef queryIdForPage(std::int64_t id) {
    // Ids within 32-bit range go to the page as ints; larger ones go as doubles, which hold whole
    // numbers exactly up to 2^53.
    if (id >= std::numeric_limits<std::int32_t>::min() &&
        id <= std::numeric_limits<std::int32_t>::max()) {
        return V8Value::CreateInt(static_cast<std::int32_t>(id));
    }
    return V8Value::CreateDouble(static_cast<double>(id));
}

std::optional<std::int64_t> queryIdFromPage(const V8ValueRef& value) {
    if (!value) return std::nullopt;
    if (value->IsInt()) return value->GetIntValue();
    if (!value->IsDouble()) return std::nullopt;
    const double number = value->GetDoubleValue();
    // Only finite whole numbers no larger in magnitude than 2^53 are accepted, so 3.0 gives 3,
    // while 2.5, NaN or 1e300 give nullopt.
    if (!std::isfinite(number) || std::trunc(number) != number ||
        std::fabs(number) > kLargestExactDouble) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(number);
}

}  // namespace quillora::runtime
