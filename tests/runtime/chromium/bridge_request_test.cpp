/*
 * Tests how the bridge decodes a page's request. decodeBridgeRequest takes a path naming the kind
 * (context, call, menu or drag) and a JSON body, and fills a BridgeRequest. It returns an
 * HTTP-style status: 200 when decoded, 400 for a bad body, 404 for an unknown path.
 * bridgeRequestBody gathers the body from a paused request's postData or base64 postDataEntries.
 * sentByDocumentAt decides whether the address a document claims agrees with its Origin header.
 */
#include "runtime/chromium/bridge_request.h"

#include <gtest/gtest.h>

#include "runtime/chromium/base64.h"

namespace quillora::runtime {
namespace {

using nlohmann::json;

TEST(BridgeRequestTest, WellFormedRequestsKeepEveryField) {
    BridgeRequest request;
    // context reads "t" into target and "u" into url.
    ASSERT_EQ(decodeBridgeRequest("context", R"({"t":"T1","u":"http://a.test/x"})", request), 200);
    EXPECT_EQ(request.kind, BridgeRequest::Kind::Context);
    EXPECT_EQ(request.target, "T1");
    EXPECT_EQ(request.url, "http://a.test/x");

    // The same object is reused. call reads "c" as context and "f" as function, and keeps "a" as
    // the raw JSON array.
    ASSERT_EQ(decodeBridgeRequest("call", R"({"c":4,"f":9,"a":[{"t":"i","v":1}]})", request), 200);
    EXPECT_EQ(request.kind, BridgeRequest::Kind::Call);
    EXPECT_EQ(request.context, 4);
    EXPECT_EQ(request.function, 9);
    EXPECT_EQ(request.arguments, json::parse(R"([{"t":"i","v":1}])"));

    // A zoomed page reports fractions; far-off numbers are held to int's range.
    ASSERT_EQ(
        decodeBridgeRequest("menu", R"({"c":1,"x":10.7,"y":-1e300,"l":"http://l/"})", request),
        200);
    EXPECT_EQ(request.kind, BridgeRequest::Kind::Menu);
    // 10.7 is cut toward zero to 10, and -1e300 is held at INT32_MIN instead of refusing the
    // request.
    EXPECT_EQ(request.x, 10);
    EXPECT_EQ(request.y, INT32_MIN);
    EXPECT_EQ(request.link, "http://l/");

    // For drag, "l" is a boolean read into links, while for menu the same key is the link text.
    ASSERT_EQ(decodeBridgeRequest("drag", R"({"c":1,"f":true,"l":false})", request), 200);
    EXPECT_EQ(request.kind, BridgeRequest::Kind::Drag);
    EXPECT_TRUE(request.files);
    EXPECT_FALSE(request.links);
}

// Every field of the wrong type, missing or out of range, as a hostile page
// sends them: 400, never an exception.
TEST(BridgeRequestTest, AFieldOfTheWrongTypeRefusesTheRequest) {
    struct Case {
        const char* path;
        std::string body;
    };
    // Note that 1.5 is refused for an integer id, unlike menu coordinates, and
    // 18446744073709551615 is beyond any signed range.
    const Case cases[] = {
        {"context", R"({"t":1,"u":"http://a.test/"})"},
        {"context", R"({"t":"T1","u":null})"},
        {"context", R"({"t":"T1"})"},
        {"call", R"({"c":"1","f":1,"a":[]})"},
        {"call", R"({"c":1,"f":null,"a":[]})"},
        {"call", R"({"c":1,"f":{},"a":[]})"},
        {"call", R"({"c":1.5,"f":1,"a":[]})"},
        {"call", R"({"c":18446744073709551615,"f":1,"a":[]})"},
        {"call", R"({"c":1,"f":1,"a":{"t":"u"}})"},
        {"call", R"({"c":1,"f":1,"a":"[]"})"},
        {"call", R"({"c":1,"f":1})"},
        {"menu", R"({"c":1,"x":"10","y":20,"l":""})"},
        {"menu", R"({"c":1,"x":10,"y":null,"l":""})"},
        {"menu", R"({"c":1,"x":10,"y":20,"l":[]})"},
        {"menu", R"({"c":{},"x":10,"y":20,"l":""})"},
        {"drag", R"({"c":1,"f":"yes","l":false})"},
        {"drag", R"({"c":1,"f":true,"l":1})"},
        {"drag", R"({"c":1,"f":true})"},
        {"call", "[1,2,3]"},
        {"call", "null"},
        {"call", "\"text\""},
        {"call", "{"},
        {"call", ""},
        {"call", R"({"c":1,"f":1,"a":[]} trailing)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.body);
        BridgeRequest request;
        EXPECT_EQ(decodeBridgeRequest(c.path, c.body, request), 400);
        // Even cases with a valid "c" of 1 leave context at 0, so a refused request is not left
        // partly filled in.
        EXPECT_EQ(request.context, 0);
    }
}

// What the page script sends at its deepest passes; a little deeper, or a
// few hundred thousand levels (which used to overflow the stack while the
// value was copied), is refused before anything walks over it.
TEST(BridgeRequestTest, InputNestedTooDeeplyIsRefusedWhole) {
    // Each level wraps the value in an object, a list and a pair list, adding three levels of
    // nesting. With the outer object, its "a" list and the innermost object, nested(33) is 102
    // levels deep and nested(40) is 123.
    auto nested = [](int levels) {
        std::string value = R"({"t":"u"})";
        for (int i = 0; i < levels; ++i) value = R"({"t":"o","p":[["k",)" + value + "]]}";
        return R"({"c":1,"f":1,"a":[)" + value + "]}";
    };
    BridgeRequest request;
    EXPECT_EQ(decodeBridgeRequest("call", nested(33), request), 200);
    EXPECT_EQ(decodeBridgeRequest("call", nested(40), request), 400);
    for (const std::size_t levels : {200'000u, 1'000'000u}) {
        SCOPED_TRACE(levels);
        // Balanced brackets as the value of "a", and unbalanced opening brackets as the whole
        // body, must both be refused at these depths.
        const std::string brackets =
            R"({"c":1,"f":1,"a":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
        EXPECT_EQ(decodeBridgeRequest("call", brackets, request), 400);
        EXPECT_EQ(decodeBridgeRequest("call", std::string(levels, '['), request), 400);
    }
}

TEST(BridgeRequestTest, APathTheBridgeDoesNotServeIsNotFound) {
    BridgeRequest request;
    // Matching is exact and case-sensitive: empty, a suffix, a trailing slash, a capital letter
    // and a ../ prefix all return 404.
    for (const char* path : {"", "calls", "call/", "Context", "../call"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(decodeBridgeRequest(path, R"({"c":1,"f":1,"a":[]})", request), 404);
    }
}

TEST(BridgeRequestTest, TheBodyComesFromPostDataOrFromItsEntries) {
    struct Case {
        json paused;
        std::string body;
    };
    // postData text is used as is. Entries' "bytes" are base64-decoded and joined in order, and
    // entries that are not objects with text bytes are skipped. Entries given as an object, a
    // non-text postData, or a paused value that is no object each give an empty body.
    const Case cases[] = {
        {{{"postData", "{}"}}, "{}"},
        {{{"postDataEntries",
           {{{"bytes", base64Encode("{\"c\"")}}, {{"bytes", base64Encode(":1}")}}}}},
         "{\"c\":1}"},
        {{{"postDataEntries", {{{"bytes", 7}}, "x", {{"bytes", base64Encode("ok")}}}}}, "ok"},
        {{{"postDataEntries", {{"bytes", "e30="}}}}, ""},  // an object, not a list
        {{{"postData", 5}}, ""},
        {json::array(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paused.dump());
        EXPECT_EQ(bridgeRequestBody(c.paused), c.body);
    }
}

// The address a document gives for itself must agree with the Origin
// header the browser wrote for its request.
TEST(BridgeRequestTest, ADocumentIsBelievedOnlyWhereTheOriginHeaderAgrees) {
    // Builds a paused request that carries only the given headers.
    auto paused = [](json headers) { return json{{"headers", std::move(headers)}}; };
    const std::string app = "http://127.0.0.1:8080/v2/latest/index.html";
    struct Case {
        json request;
        std::string url;
        bool believed;
    };
    // The header name matches in any case. An http origin must match the document's, so port 9999
    // against 8080 fails. "null" is believed only for a file: document, and a non-text Origin or
    // an about:blank document is not. A request without an Origin header is believed.
    const Case cases[] = {
        {paused({{"Origin", "http://127.0.0.1:8080"}}), app, true},
        {paused({{"origin", "http://127.0.0.1:8080"}}), app, true},
        {paused({{"Origin", "http://127.0.0.1:9999"}}), app, false},
        {paused({{"Origin", "null"}}), app, false},
        {paused({{"Origin", "null"}}), "file:///home/u/webapp/index.html", true},
        {paused({{"Origin", "http://127.0.0.1:8080"}}), "file:///home/u/webapp/index.html", false},
        {paused({{"Origin", "http://127.0.0.1:8080"}}), "about:blank", false},
        {paused({{"Origin", 5}}), app, false},
        {paused({{"Content-Type", "text/plain"}}), app, true},  // no Origin header
        {json::object(), app, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.dump() + " " + c.url);
        EXPECT_EQ(sentByDocumentAt(c.request, c.url), c.believed);
    }
}

}  // namespace
}  // namespace quillora::runtime
