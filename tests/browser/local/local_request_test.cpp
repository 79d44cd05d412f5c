/*
 * Tests buildLocalRequest and splitQuery, which turn a runtime request into the path, method,
 * query map, header map and body the local hosts see. The request helper always sets the method
 * "put", so the tests can check that it is not upper-cased. Each test builds requests varying one
 * part and compares the matching field.
 */
#include "browser/local/local_request.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using Map = std::map<std::string, std::string>;

runtime::Request request(const std::string& url, const runtime::HeaderMap& headers = {},
                         std::shared_ptr<runtime::PostData> postData = nullptr) {
    runtime::Request made;
    made.SetURL(url);
    made.SetMethod("put");
    made.SetHeaderMap(headers);
    made.SetPostData(std::move(postData));
    return made;
}

std::shared_ptr<runtime::PostDataElement> bytes(const std::string& content) {
    auto element = runtime::PostDataElement::Create();
    element->SetToBytes(content.size(), content.data());
    return element;
}

TEST(LocalRequestTest, PathAndMethodAreKeptAsTheyCame) {
    // The path keeps percent escapes and drops the query and fragment. A bare host gives "/", and
    // an address that does not parse or has no host gives "".
    const std::pair<std::string, std::string> cases[] = {
        {"http://filesystem/a%20b/c.jpg?x=1#f", "/a%20b/c.jpg"},
        {"http://themes", "/"},
        {"http://themes/wallpaper/settings?x=1", "/wallpaper/settings"},
        {"not a url", ""},
        {"http:///nohost", ""},
    };
    for (const auto& [url, path] : cases) {
        SCOPED_TRACE(url);
        const LocalRequest local = buildLocalRequest(request(url));
        EXPECT_EQ(local.path, path);
        EXPECT_EQ(local.method, "put");  // not upper-cased
    }
}

TEST(LocalRequestTest, QueryItemsSplitAtTheFirstEqualsWithoutDecoding) {
    // Items split at '&' and at the first '='. A later duplicate overrides an earlier one ("a"
    // ends as "2"), an item without '=' is dropped, and an empty name is kept, as in "&&=&" giving
    // one empty pair.
    const std::pair<std::string, Map> cases[] = {
        {"a=1&b&c=&a=2&d=x=y", {{"a", "2"}, {"c", ""}, {"d", "x=y"}}},
        {"name=a%20b", {{"name", "a%20b"}}},
        {"name=a+b", {{"name", "a+b"}}},
        {"", {}},
        {"&&=&", {{"", ""}}},
        {"=v", {{"", "v"}}},
    };
    for (const auto& [query, expected] : cases) {
        SCOPED_TRACE(query);
        EXPECT_EQ(splitQuery(query), expected);
        EXPECT_EQ(buildLocalRequest(request("http://themes/p?" + query)).query, expected);
    }
}

TEST(LocalRequestTest, FirstValueOfARepeatedHeaderWinsAndNamesAreCaseSensitive) {
    const LocalRequest local = buildLocalRequest(request(
        "http://filesystem/a",
        {{"Range", "bytes=0-1"}, {"range", "bytes=5-6"}, {"Range", "bytes=2-3"}, {"X", ""}}));
    // std::map orders keys bytewise, so "X" comes before "range"; "Range" keeps bytes=0-1 although
    // a later Range follows.
    EXPECT_EQ(local.headers, (Map{{"Range", "bytes=0-1"}, {"X", ""}, {"range", "bytes=5-6"}}));
}

TEST(LocalRequestTest, BodyJoinsTheBytesElementsOnly) {
    auto file = runtime::PostDataElement::Create();
    file->SetToFile("/etc/hostname");
    // Only bytes elements count: file and empty elements add nothing, and bytes are copied as they
    // are, NUL and 0xFF included.
    const std::vector<
        std::pair<std::string, std::vector<std::shared_ptr<runtime::PostDataElement>>>>
        cases = {
            {"abcdef",
             {bytes("abc"), file, bytes(""), runtime::PostDataElement::Create(), bytes("def")}},
            {"", {file}},
            {"", {}},
            {std::string("\0\xff", 2), {bytes(std::string("\0\xff", 2))}},
        };
    for (const auto& [expected, elements] : cases) {
        // Traced by size, since the expected body may hold unprintable bytes.
        SCOPED_TRACE(expected.size());
        auto postData = runtime::PostData::Create();
        for (const auto& element : elements) postData->AddElement(element);
        const LocalRequest local = buildLocalRequest(request("http://themes/", {}, postData));
        EXPECT_EQ(std::string(local.body.begin(), local.body.end()), expected);
    }
    // A request with no post data at all also gives an empty body.
    EXPECT_TRUE(buildLocalRequest(request("http://themes/")).body.empty());
}

}  // namespace
}  // namespace quillora
