/*
 * Tests ParseURL and OriginOf. ParseURL splits a URL into scheme, host, port, path, query and
 * fragment without decoding any of them, and lowercases only the scheme. A rejected URL returns
 * false and leaves every part empty. OriginOf gives the scheme, the host and any port other than
 * the default, or "" when the URL has no such origin.
 */
#include "runtime/url_parts.h"

#include <gtest/gtest.h>

namespace quillora::runtime {
namespace {

TEST(UrlPartsTest, SplitsWithoutDecodingAnything) {
    struct Case {
        std::string url, scheme, host, port, path, query, fragment;
    };
    // The edge cases: a missing path becomes "/". A bare "?#" gives an empty query and fragment. A
    // '?' after '#' belongs to the fragment. A query may follow the host with no path at all.
    const Case cases[] = {
        {"http://themes/screensaver/settings", "http", "themes", "", "/screensaver/settings", "",
         ""},
        {"http://themes", "http", "themes", "", "/", "", ""},
        {"http://filesystem/a%20b/c%2e%2e.jpg?x=1&y=%41+b#frag", "http", "filesystem", "",
         "/a%20b/c%2e%2e.jpg", "x=1&y=%41+b", "frag"},
        {"http://themes/wallpaper/settings?x=1", "http", "themes", "", "/wallpaper/settings", "x=1",
         ""},
        {"http://h/p?#", "http", "h", "", "/p", "", ""},
        {"http://h/p#a?b", "http", "h", "", "/p", "", "a?b"},
        {"http://h:8080?q", "http", "h", "8080", "/", "q", ""},
        {"HTTP://Themes/X", "http", "Themes", "", "/X", "", ""},
        {"http://[::1]:9222/json", "http", "[::1]", "9222", "/json", "", ""},
        {"file:///home/a/index.html#/?browserId=0", "file", "", "", "/home/a/index.html", "",
         "/?browserId=0"},
        {"data:text/plain,x?y", "data", "", "", "text/plain,x", "y", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        UrlParts parts;
        // An ASSERT inside the loop ends the whole test at the first URL that fails to parse, and
        // SCOPED_TRACE names that URL in the failure output.
        ASSERT_TRUE(ParseURL(c.url, parts));
        EXPECT_EQ(parts.spec, c.url);
        EXPECT_EQ(parts.scheme, c.scheme);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.path, c.path);
        EXPECT_EQ(parts.query, c.query);
        EXPECT_EQ(parts.fragment, c.fragment);
    }
}

TEST(UrlPartsTest, UserAndPasswordAreNotPartOfTheHost) {
    UrlParts parts;
    // The user info splits at its first colon, so the password keeps the later one. Host and port
    // are read only after the '@'.
    ASSERT_TRUE(ParseURL("http://user:pa:ss@host:1/p", parts));
    EXPECT_EQ(parts.username, "user");
    EXPECT_EQ(parts.password, "pa:ss");
    EXPECT_EQ(parts.host, "host");
    EXPECT_EQ(parts.port, "1");
}

TEST(UrlPartsTest, RejectedUrlsLeaveEveryPartEmpty) {
    // The std::string built with a length of 12 keeps the embedded NUL byte, which a plain literal
    // would cut off.
    const std::string cases[] = {
        "",
        "/screensaver/settings",  // no scheme
        "themes/x",               // no scheme either
        "1http://h/",             // a scheme starts with a letter
        "ht tp://h/",
        "http://",  // no host
        "http:///p",
        "http://h:65536/",  // port out of range
        "http://h:8o/",
        "http://[::1/",  // unclosed bracket
        "http://[::1]x/",
        "http://h/a b",  // a normalised URL has no blank
        std::string("http://h/a\0b", 12),
        "http://h/\x7f",
        "http://h/caf\xC3\xA9",  // nor raw non-ASCII
    };
    for (const auto& url : cases) {
        SCOPED_TRACE(url);
        UrlParts parts;
        // Presetting stale values shows that a failed parse clears the parts rather than leaving
        // earlier contents in place.
        parts.path = "stale";
        parts.host = "stale";
        EXPECT_FALSE(ParseURL(url, parts));
        EXPECT_EQ(parts.path, "");
        EXPECT_EQ(parts.host, "");
        EXPECT_EQ(parts.scheme, "");
        EXPECT_EQ(parts.query, "");
    }
}

TEST(UrlPartsTest, TheOriginIsSchemeHostAndAPortOtherThanTheDefault) {
    // A default port is dropped only for its own scheme: http keeps ":443" but https drops it.
    // User info never appears in the origin. Schemes without a host origin, text that is not a
    // URL, and "" all give "".
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:8080/v2/latest/index.html#/x", "http://127.0.0.1:8080"},
        {"HTTPS://Content.Example:443/a?b", "https://content.example"},
        {"http://content.example:80", "http://content.example"},
        {"http://content.example:443/", "http://content.example:443"},
        {"http://user:pw@themes/x", "http://themes"},
        {"http://[::1]:9000/", "http://[::1]:9000"},
        {"file:///home/u/index.html", ""},
        {"about:blank", ""},
        {"data:text/html,x", ""},
        {"not a url", ""},
        {"", ""},
    };
    for (const auto& [url, origin] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(OriginOf(url), origin);
    }
}

}  // namespace
}  // namespace quillora::runtime
