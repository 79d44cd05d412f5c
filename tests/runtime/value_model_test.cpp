// The page value model and how values cross the bridge as JSON.
#include "runtime/chromium/bridge_codec.h"
#include "runtime/net_error.h"
#include "runtime/process_message.h"
#include "runtime/v8_value.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillora::runtime {
namespace {

// A handler that declines every call (Execute returns false). It exists only so CreateFunction has
// a handler and the function value can be encoded.
class NamedHandler : public V8Handler {
  public:
    bool Execute(const std::string&, V8ValueRef, const V8ValueList&, V8ValueRef&,
                 std::string&) override {
        return false;
    }
};

TEST(V8ValueTest, AccessorsGiveEmptyValuesForOtherTypes) {
    auto text = V8Value::CreateString("blue");
    auto flag = V8Value::CreateBool(true);
    auto number = V8Value::CreateInt(-7);
    EXPECT_EQ(text->GetStringValue(), "blue");
    EXPECT_FALSE(text->GetBoolValue());
    EXPECT_EQ(flag->GetStringValue(), "");
    EXPECT_EQ(number->GetStringValue(), "");
    // An integer also answers as a double, so GetDoubleValue works on it without a conversion by
    // the caller.
    EXPECT_TRUE(number->IsDouble());  // an integer is also a number
    EXPECT_EQ(number->GetDoubleValue(), -7.0);
    // 4294967298.5 truncates to 4294967298, which is 2^32 + 2; wrapping modulo 2^32 leaves 2.
    EXPECT_EQ(V8Value::CreateDouble(4294967298.5)->GetIntValue(), 2);  // script's ToInt32
    EXPECT_EQ(V8Value::CreateDouble(NAN)->GetIntValue(), 0);
    EXPECT_FALSE(text->SetValue("x", flag, V8_PROPERTY_ATTRIBUTE_NONE));  // strings have no members
}

TEST(V8ValueTest, ObjectMembersKeepTheirOrderAndReadOnlyMembersStay) {
    auto object = V8Value::CreateObject();
    // Setting "b" again keeps its first position in key order, while "a" is read-only and refuses
    // the later write. So the keys stay b, a with the values 3 and 2.
    object->SetValue("b", V8Value::CreateInt(1), V8_PROPERTY_ATTRIBUTE_NONE);
    object->SetValue("a", V8Value::CreateInt(2), V8_PROPERTY_ATTRIBUTE_READONLY);
    object->SetValue("b", V8Value::CreateInt(3), V8_PROPERTY_ATTRIBUTE_NONE);
    EXPECT_FALSE(object->SetValue("a", V8Value::CreateInt(4), V8_PROPERTY_ATTRIBUTE_NONE));
    EXPECT_EQ(object->GetKeys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(object->GetValue("b")->GetIntValue(), 3);
    EXPECT_EQ(object->GetValue("a")->GetIntValue(), 2);
    EXPECT_EQ(object->GetValue("missing"), nullptr);
}

TEST(BridgeCodecTest, ValuesSurviveTheRoundTrip) {
    FunctionTable functions;
    // Encoding registers this function in `functions`, and decoding its number gives back the very
    // same pointer, so the table ends with one entry.
    auto function = V8Value::CreateFunction("f", std::make_shared<NamedHandler>());
    auto object = V8Value::CreateObject();
    object->SetValue("name", V8Value::CreateString("x\"y"), V8_PROPERTY_ATTRIBUTE_NONE);
    object->SetValue("call", function, V8_PROPERTY_ATTRIBUTE_NONE);
    // Only index 1 is set in a two-element array, so index 0 decodes as undefined.
    auto array = V8Value::CreateArray(2);
    array->SetValue(1, V8Value::CreateDouble(1.5));
    object->SetValue("list", array, V8_PROPERTY_ATTRIBUTE_NONE);

    // The number passed to decodeValue is the page context id that decoded page functions carry
    // (see the check of pageContextId below).
    const auto decoded = decodeValue(encodeValue(object, functions), 7, functions);
    ASSERT_TRUE(decoded->IsObject());
    EXPECT_EQ(decoded->GetKeys(), (std::vector<std::string>{"name", "call", "list"}));
    EXPECT_EQ(decoded->GetValue("name")->GetStringValue(), "x\"y");
    EXPECT_EQ(decoded->GetValue("call"), function);  // the same function of ours, by number
    EXPECT_TRUE(decoded->GetValue("list")->GetValue(0)->IsUndefined());
    EXPECT_EQ(decoded->GetValue("list")->GetValue(1)->GetDoubleValue(), 1.5);
    EXPECT_EQ(functions.size(), 1u);
}

TEST(BridgeCodecTest, PageValuesBecomeModelValues) {
    FunctionTable functions;
    struct Case {
        const char* json;
        V8Value::Kind kind;
    };
    // Each malformed or wrongly typed input decodes to Undefined instead of throwing. An integer
    // beyond 32 bits becomes a Double. An array or object whose members are malformed still
    // decodes as its container kind.
    const Case cases[] = {
        {R"({"t":"i","v":5})", V8Value::Kind::Int},
        {R"({"t":"i","v":5000000000})", V8Value::Kind::Double},  // beyond 32 bits
        {R"({"t":"d","x":"-Infinity"})", V8Value::Kind::Double},
        {R"({"t":"b","v":false})", V8Value::Kind::Bool},
        {R"({"t":"pf","id":3})", V8Value::Kind::PageFunction},
        {R"({"t":"f","id":99})", V8Value::Kind::Undefined},  // not a function of ours
        {R"({"t":"s","v":7})", V8Value::Kind::Undefined},    // malformed
        {R"([1,2])", V8Value::Kind::Undefined},
        {R"({"t":"n"})", V8Value::Kind::Null},
        // Tags and members of the wrong type, as a hostile page sends them.
        {R"({"t":0})", V8Value::Kind::Undefined},
        {R"({"t":null,"v":1})", V8Value::Kind::Undefined},
        {R"({"t":["s"],"v":"x"})", V8Value::Kind::Undefined},
        {R"({"t":"d","x":5})", V8Value::Kind::Double},  // NaN
        {R"({"t":"a","e":{"t":"u"}})", V8Value::Kind::Array},
        {R"({"t":"o","p":[[1,{"t":"n"}],"x"]})", V8Value::Kind::Object},
        {R"({"t":"pf","id":"3"})", V8Value::Kind::Undefined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto value = decodeValue(nlohmann::json::parse(c.json), 4, functions);
        EXPECT_EQ(value->kind(), c.kind);
    }
    const auto pageFunction =
        decodeValue(nlohmann::json::parse(R"({"t":"pf","id":3})"), 4, functions);
    // A page function keeps the context id given to decodeValue (4) and the id from the JSON (3).
    EXPECT_EQ(pageFunction->pageContextId(), 4);
    EXPECT_EQ(pageFunction->pageFunctionId(), 3);
    EXPECT_TRUE(
        std::isinf(decodeValue(nlohmann::json::parse(R"({"t":"d","x":"-Infinity"})"), 4, functions)
                       ->GetDoubleValue()));
}

TEST(BridgeCodecTest, ACycleEndsAsUndefinedInsteadOfRecursingForever) {
    FunctionTable functions;
    auto object = V8Value::CreateObject();
    // The object holds itself. The 4096-byte bound checks that the encoder stops at the repeat
    // instead of expanding it forever.
    object->SetValue("self", object, V8_PROPERTY_ATTRIBUTE_NONE);
    const auto encoded = encodeValue(object, functions);
    EXPECT_LT(encoded.dump().size(), 4096u);
    object->DeleteValue("self");  // breaks the cycle so the object can be freed
}

TEST(ListValueTest, GettersGiveEmptyValuesForOtherTypesAndIndexes) {
    auto message = ProcessMessage::Create("openUrl");
    message->GetArgumentList().SetString(0, "http://a/");
    // Setting index 2 grows the list to three entries, so index 1 exists as Null and index 9 is
    // out of range.
    message->GetArgumentList().SetInt(2, 5);
    const ListValue& list = message->GetArgumentList();
    EXPECT_EQ(list.GetSize(), 3u);
    EXPECT_EQ(list.GetString(0), "http://a/");
    EXPECT_EQ(list.GetType(1), ListValue::Type::Null);
    EXPECT_EQ(list.GetString(2), "");
    EXPECT_EQ(list.GetInt(2), 5);
    EXPECT_EQ(list.GetString(9), "");
    auto copy = message->Copy();
    // Changing the copy leaves the original's argument list unchanged, so Copy does not share that
    // list.
    copy->GetArgumentList().SetString(0, "changed");
    EXPECT_EQ(list.GetString(0), "http://a/");
}

TEST(NetErrorTest, ProtocolTextsMapToTheBrowsersNumbers) {
    // The net:: prefix is optional. Any text not in the known table falls back to -2.
    const std::pair<const char*, int> cases[] = {
        {"net::ERR_ABORTED", -3},
        {"net::ERR_CONNECTION_REFUSED", -102},
        {"net::ERR_NAME_NOT_RESOLVED", -105},
        {"net::ERR_INTERNET_DISCONNECTED", -106},
        {"ERR_FILE_NOT_FOUND", -6},
        {"net::ERR_SOMETHING_NEW", -2},
    };
    for (const auto& [text, code] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(netErrorFromText(text).code, code);
    }
    // The name keeps only the part after the net:: prefix.
    EXPECT_EQ(netErrorFromText("net::ERR_CONNECTION_REFUSED").name, "ERR_CONNECTION_REFUSED");
}

}  // namespace
}  // namespace quillora::runtime
