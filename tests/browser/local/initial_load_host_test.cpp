/*
 * Tests the initialload host, which answers with a small HTML page whose onload script sends the
 * window to the start address for the screen number in the query. Each host set gets its start
 * address from startPages, which maps a screen to buildStartUrl under the given launch options.
 * The fixture pins XDG_DATA_HOME so the expected file address is fixed. The cases cover which
 * screen values parse, how the address is escaped into the script, and a start address that cannot
 * be built.
 */
#include <gtest/gtest.h>

#include "browser/hosting/url_builder.h"
#include "tests/browser/local/local_hosts.h"

namespace quillora {
namespace {

using testing::text;

// The exact page the host is expected to return; the address is passed already escaped, so the
// body can be compared byte for byte.
std::string page(const std::string& address) {
    return "<html><head><title>...</title><script type=\"text/javascript\">"
           "  window.onload = function() {"
           "    window.location = \"" +
           address +
           "\";"
           "  }"
           "</script></head>"
           "<body bgcolor=\"#010a13\"></body></html>";
}

// Captures options by value, so the returned function stays valid after the caller's options are
// gone.
StartAddress startPages(const LaunchOptions& options) {
    return [options](int screen) { return buildStartUrl(screen, options); };
}

class InitialLoadHostTest : public ::testing::Test {
  protected:
    testing::ScopedEnv folder{"XDG_DATA_HOME", "/home/u/.local/share"};
    testing::LocalHosts player{
        {{}, startPages(LaunchOptions::fromArguments({"Quillora", "/s"})), {}}};
    const std::string playerPage =
        "file:///home/u/.local/share/RirUzuzezUrizi/screensaver/webapp/index.html#/?browserId=";
};

TEST_F(InitialLoadHostTest, RedirectPageForTheScreenInTheQuery) {
    // The screen value is read as a signed int after an optional '+', and trailing non-digits are
    // ignored ("2abc" gives 2). Any path and any method are accepted, OPTIONS included; the
    // expected index ends up as the page's browserId.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"GET", "/?screen=2", "2"},   {"GET", "/anything/at/all?screen=2abc", "2"},
        {"POST", "/?screen=+3", "3"}, {"OPTIONS", "/?screen=0", "0"},  // not a pre-flight here
        {"GET", "/?screen=-1", "-1"}, {"GET", "/?screen=2147483647", "2147483647"},
    };
    for (const auto& [method, path, index] : cases) {
        SCOPED_TRACE(method + " " + path);
        const auto reply = player.fetch(method, "http://initialload" + path);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.mimeType, "text/html");
        EXPECT_EQ(testing::header(reply.headers, "Access-Control-Allow-Origin"), "*");
        EXPECT_EQ(text(reply.body), page(playerPage + index));
    }
}

TEST_F(InitialLoadHostTest, MissingOrNonNumericScreenIsABadRequest) {
    // Rejected: no key, an empty value, no leading digit, a leading space (%20 is not decoded),
    // "+-", a key of other case, and values outside a 32-bit int such as 2147483648, one past the
    // maximum.
    for (const std::string query :
         {"", "?screen", "?screen=", "?screen=abc", "?screen=%202", "?screen=+-2", "?Screen=1",
          "?screen=2147483648", "?screen=-99999999999"}) {
        SCOPED_TRACE(query);
        const auto reply = player.fetch("GET", "http://initialload/" + query);
        EXPECT_EQ(reply.status, 400);
        EXPECT_EQ(reply.mimeType, "text/html");
        EXPECT_TRUE(reply.body.empty());
    }
}

// The configurator's address carries the query of the link the program was
// started from: it must not be able to end the string or the script.
TEST_F(InitialLoadHostTest, AddressIsWrittenAsASafeStringLiteral) {
    // This variable sets the configurator address that start spells out up to "src=".
    testing::ScopedEnv server("QUILLORA_CONTENT_SERVER", "http://127.0.0.1:8080");
    const std::string start = "http://127.0.0.1:8080/v2/latest/index.html#/configurator?src=";
    // The link's query follows "src=" escaped: quotes and backslashes get a backslash, and '<'
    // becomes \x3C so "</script>" cannot close the script element. For example, the query a=\";x
    // is written as a=\\\";x.
    const std::pair<std::string, std::string> cases[] = {
        {"x-com-orvanegames-qorscreensaver://open?tab=art", start + "&tab=art"},
        {"x-com-orvanegames-qorscreensaver://open?a=\";alert(1);//", start + "&a=\\\";alert(1);//"},
        {"x-com-orvanegames-qorscreensaver://open?a=</script><script>alert(1)</script>",
         start + "&a=\\x3C/script>\\x3Cscript>alert(1)\\x3C/script>"},
        {"x-com-orvanegames-qorscreensaver://open?a=\\\";x", start + "&a=\\\\\\\";x"},
    };
    for (const auto& [link, written] : cases) {
        SCOPED_TRACE(link);
        // A new set of hosts for each case, since the start link is fixed when the hosts are
        // built.
        testing::LocalHosts configurator(
            {{}, startPages(LaunchOptions::fromArguments({"Quillora", link})), {}});
        const auto reply = configurator.fetch("GET", "http://initialload/?screen=0");
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(text(reply.body), page(written));
    }
}

TEST_F(InitialLoadHostTest, UnknownStartAddressIsAServerError) {
    // A data folder of 301 characters is expected to leave no start address. The player hosts were
    // built before this, so the address must be worked out per request for the change to take
    // effect.
    testing::ScopedEnv tooLong("XDG_DATA_HOME", "/" + std::string(300, 'l'));
    const auto reply = player.fetch("GET", "http://initialload/?screen=1");
    EXPECT_EQ(reply.status, 500);
    EXPECT_TRUE(reply.body.empty());
}

}  // namespace
}  // namespace quillora
