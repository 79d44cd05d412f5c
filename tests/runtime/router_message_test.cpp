/*
 * RouterMessage values are turned into process messages and back. encodeRouterMessage names each
 * message after the MessageRouterConfig and lays its fields into an argument list.
 * decodeRouterMessage accepts only a list whose name, kind, slot count and slot types all match,
 * while isRouterMessage looks at the name alone. The query id helpers carry 64-bit ids to a page
 * as V8 values and back, keeping V8 ints for ids that fit a signed 32-bit int.
 */
#include "runtime/router_message.h"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace quillora::runtime {
namespace {

using Kind = RouterMessage::Kind;

// 2^31 + 5 = 2147483653, which is six more than the largest signed 32-bit value.
constexpr std::int64_t kBeyond32Bits = (std::int64_t{1} << 31) + 5;

// These base messages have every field of their kind set, and the cases below copy and alter them.
RouterMessage query() {
    RouterMessage message;
    message.kind = Kind::Query;
    message.contextId = 3;
    message.requestId = 7;
    message.frameId = "F1";
    message.frameUrl = "http://initialload/index.html";
    message.mainFrame = true;
    message.request = "QSS.CheckForUpdates";
    message.persistent = true;
    return message;
}

RouterMessage answer() {
    RouterMessage message;
    message.kind = Kind::Answer;
    message.contextId = 3;
    message.requestId = 7;
    // A failure has success false and a nonzero error code, the opposite of the success case built
    // in the round-trip test.
    message.success = false;
    message.response = "The query was not handled";
    message.errorCode = -1;
    return message;
}

RouterMessage cancel() {
    RouterMessage message;
    message.kind = Kind::Cancel;
    message.contextId = 3;
    message.requestId = 7;
    return message;
}

TEST(RouterMessageTest, EveryKindSurvivesTheRoundTrip) {
    RouterMessage largeIds = query();
    largeIds.contextId = kBeyond32Bits;
    largeIds.requestId = std::numeric_limits<std::int64_t>::max();
    RouterMessage success = answer();
    success.success = true;
    success.response = "";
    success.errorCode = 0;
    RouterMessage customNames = cancel();
    customNames.requestId = kBeyond32Bits;
    // With these names a cancel goes out as forgetMsg, which is the second name followed by Msg.
    const MessageRouterConfig custom{"ask", "forget"};

    const struct Case {
        const char* name;
        RouterMessage message;
        MessageRouterConfig config;
        // This is the name the encoded message must carry. Queries and answers share one name, and
        // only cancels use the second.
        const char* wireName;
    } cases[] = {
        {"query", query(), {}, "cefQueryMsg"},
        {"query with ids beyond 32 bits", largeIds, {}, "cefQueryMsg"},
        {"failure", answer(), {}, "cefQueryMsg"},
        {"success", success, {}, "cefQueryMsg"},
        {"cancel", cancel(), {}, "cefQueryCancelMsg"},
        {"cancel with other page functions", customNames, custom, "forgetMsg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessMessageRef encoded = encodeRouterMessage(c.config, c.message);
        EXPECT_EQ(encoded->GetName(), c.wireName);
        EXPECT_TRUE(isRouterMessage(c.config, *encoded));
        // What the other half receives is a copy (SendProcessMessage).
        const auto decoded = decodeRouterMessage(c.config, *encoded->Copy());
        ASSERT_TRUE(decoded.has_value());
        // Equality over the whole message shows that no field was lost, including ids above 2^31
        // and an empty response.
        EXPECT_EQ(*decoded, c.message);
    }
}

TEST(RouterMessageTest, MalformedMessagesAreRefused) {
    // The damage below shows the layout: slot 0 holds the kind as an int and slots 1 and 2 hold
    // the ids as decimal text. A query is refused at seven slots, an answer at seven and a cancel
    // at four.
    const MessageRouterConfig config;
    // Each case damages a well-formed message.
    const struct Case {
        const char* name;
        RouterMessage message;
        // This changes the encoded message in place, or swaps in a renamed message that carries
        // the same arguments.
        std::function<void(ProcessMessageRef&)> damage;
    } cases[] = {
        {"another message's name", query(),
         [](ProcessMessageRef& m) {
             // The arguments stay the same, under a name the router does not use.
             auto renamed = ProcessMessage::Create("openUrl");
             renamed->GetArgumentList() = m->GetArgumentList();
             m = renamed;
         }},
        {"a cancel under the query's name", cancel(),
         [](ProcessMessageRef& m) {
             // Slot 0 still says cancel, so the name and the kind disagree.
             auto renamed = ProcessMessage::Create("cefQueryMsg");
             renamed->GetArgumentList() = m->GetArgumentList();
             m = renamed;
         }},
        {"a query under the cancel's name", query(),
         [](ProcessMessageRef& m) {
             auto renamed = ProcessMessage::Create("cefQueryCancelMsg");
             renamed->GetArgumentList() = m->GetArgumentList();
             m = renamed;
         }},
        {"no arguments", query(), [](ProcessMessageRef& m) { m->GetArgumentList().SetSize(0); }},
        {"an unknown kind", answer(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetInt(0, 3); }},
        {"a negative kind", query(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetInt(0, -1); }},
        {"the kind as text", query(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetString(0, "0"); }},
        {"an id as a 32-bit number", query(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetInt(1, 3); }},
        {"an empty id", answer(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetString(2, ""); }},
        {"an id with trailing text", cancel(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetString(2, "7x"); }},
        {"an id with a sign", cancel(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetString(1, "+3"); }},
        {"a zero id", query(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetString(1, "0"); }},
        {"a negative id", answer(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetString(2, "-7"); }},
        {"an id beyond 64 bits", query(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetString(2, "9223372036854775808"); }},
        {"a query cut short", query(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetSize(7); }},
        {"an answer with an extra slot", answer(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetNull(6); }},
        {"a cancel with an extra slot", cancel(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetString(3, "x"); }},
        {"the main-frame flag as a number", query(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetInt(5, 1); }},
        {"the request as a number", query(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetInt(6, 1); }},
        {"the error code as text", answer(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetString(5, "-1"); }},
        {"the success flag missing", answer(),
         [](ProcessMessageRef& m) { m->GetArgumentList().SetNull(3); }},
    };
    // Ids must be decimal text of a positive value that fits in int64. That rules out a sign,
    // trailing text, zero, and 9223372036854775808 (2^63).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessMessageRef message = encodeRouterMessage(config, c.message);
        // The message is checked before it is damaged, so each refusal comes from that one change.
        ASSERT_TRUE(decodeRouterMessage(config, *message).has_value());
        c.damage(message);
        EXPECT_FALSE(decodeRouterMessage(config, *message).has_value());
    }
}

TEST(RouterMessageTest, OnlyTheRoutersNamesAreItsMessages) {
    const MessageRouterConfig config;
    // A message with no arguments still counts, because only its name is compared.
    EXPECT_TRUE(isRouterMessage(config, *ProcessMessage::Create("cefQueryMsg")));
    EXPECT_TRUE(isRouterMessage(config, *ProcessMessage::Create("cefQueryCancelMsg")));
    // Names must match exactly; a prefix of cefQueryMsg is not enough.
    EXPECT_FALSE(isRouterMessage(config, *ProcessMessage::Create("cefQuery")));
    EXPECT_FALSE(isRouterMessage(config, *ProcessMessage::Create("closeConfigurator")));
    // Custom names replace the defaults rather than adding to them.
    EXPECT_FALSE(isRouterMessage({"ask", "forget"}, *ProcessMessage::Create("cefQueryMsg")));
}

TEST(RouterMessageTest, QueryIdsReachThePageAndComeBackWhole) {
    const std::int64_t ids[] = {1, 2147483647, kBeyond32Bits, std::int64_t{1} << 53};
    for (const std::int64_t id : ids) {
        SCOPED_TRACE(id);
        // Ids above 2147483647 go to the page as doubles. Doubles hold every integer up to 2^53
        // exactly, so 2^53 still comes back whole.
        const V8ValueRef value = queryIdForPage(id);
        EXPECT_EQ(value->IsInt(), id <= 2147483647);  // small ids stay what pages always saw
        EXPECT_EQ(value->GetDoubleValue(), static_cast<double>(id));
        EXPECT_EQ(queryIdFromPage(value), id);
    }
}

TEST(RouterMessageTest, OnlyWholeNumbersAreQueryIdsFromThePage) {
    const struct Case {
        const char* name;
        V8ValueRef value;
        std::optional<std::int64_t> id;
    } cases[] = {
        {"an integer", V8Value::CreateInt(7), 7},
        {"a negative integer (no query has it)", V8Value::CreateInt(-7), -7},
        {"a whole double beyond 32 bits", V8Value::CreateDouble(4294967296.0), 4294967296},
        {"a fraction", V8Value::CreateDouble(1.5), std::nullopt},
        {"beyond 2^53", V8Value::CreateDouble(18014398509481984.0), std::nullopt},
        {"not a number", V8Value::CreateDouble(std::nan("")), std::nullopt},
        {"infinity", V8Value::CreateDouble(std::numeric_limits<double>::infinity()), std::nullopt},
        {"text", V8Value::CreateString("7"), std::nullopt},
        {"a boolean", V8Value::CreateBool(true), std::nullopt},
        {"nothing", nullptr, std::nullopt},
    };
    // A negative int comes back as it is. 2^54 is refused even though the double holds it exactly,
    // while 2^53 passes in the test above. A null value gives nullopt rather than failing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(queryIdFromPage(c.value), c.id);
    }
}

}  // namespace
}  // namespace quillora::runtime
