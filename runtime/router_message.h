// What the two halves of the message router say to each other: a page's
// query and its cancellation (render side to browser side) and each answer
// (browser side to render side), as one record with one encoding, so that
// both halves read and write the same slots. Ids stay 64-bit on the way.
//
// Value types and pure functions; any thread.
#pragma once

#include "runtime/process_message.h"
#include "runtime/v8_value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillora::runtime {

struct MessageRouterConfig {
    std::string js_query_function = "cefQuery";
    std::string js_cancel_function = "cefQueryCancel";
};

struct RouterMessage {
    enum class Kind { Query, Cancel, Answer };
    Kind kind = Kind::Query;
    // Which query: the page context that asked and the number the render
    // side gave the query in that context. Both are positive.
    std::int64_t contextId = 0;
    std::int64_t requestId = 0;

    // Query: the frame that asked and what it asked.
    std::string frameId;
    std::string frameUrl;
    bool mainFrame = false;
    std::string request;
    bool persistent = false;

    // Answer: Success(response), or Failure(errorCode, response as its text).
    bool success = false;
    std::string response;
    int errorCode = 0;

    bool operator==(const RouterMessage&) const = default;
};

// The process message that carries `message`.
ProcessMessageRef encodeRouterMessage(const MessageRouterConfig& config,
                                      const RouterMessage& message);

// True when the message's name is one of the router's (whether or not the
// rest of it is well-formed).
bool isRouterMessage(const MessageRouterConfig& config, const ProcessMessage& message);

// The record a message carries; std::nullopt when it is not the router's or
// is malformed (a slot missing, extra or of the wrong type, a kind that does
// not go with the name, an id that is not a positive 64-bit number).
std::optional<RouterMessage> decodeRouterMessage(const MessageRouterConfig& config,
                                                 const ProcessMessage& message);

// A query id as the page sees it: a number, an integer while it fits 32 bits
// (as it always did) and a double beyond; doubles hold every id up to 2^53.
V8ValueRef queryIdForPage(std::int64_t id);
// The id a page hands back: any whole number up to 2^53 either way;
// std::nullopt for anything else (a fraction, a larger number, no number).
std::optional<std::int64_t> queryIdFromPage(const V8ValueRef& value);

}  // namespace quillora::runtime
