/*
 * Tests the themes host with the eight fake settings routes, then RouteTable and ThemesHostHandler
 * on their own. The host matches the whole path against each route's pattern regardless of method
 * and runs the matched endpoint, answering 501 itself when nothing matches. Pre-flights are
 * answered from the route's method list without calling the endpoint. The journal shows whether an
 * endpoint ran, with which method and path. The last test shows that each handler calls the setup
 * again and destroys its routes before the back end.
 */
#include <gtest/gtest.h>

#include "browser/local/themes_host_handler.h"
#include "tests/browser/local/local_hosts.h"

namespace quillora {
namespace {

using testing::FakeRoute;
using testing::header;
using testing::Journal;
using testing::LocalHosts;
using testing::text;

class ThemesHostTest : public ::testing::Test {
  protected:
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    // Each fixture gets its own journal, captured by the fake settings setup.
    LocalHosts hosts{{testing::fakeSettingsRoutes(journal), {}, {}}};
};

TEST_F(ThemesHostTest, RoutesByFullMatchOfThePathWhateverTheMethod) {
    struct Case {
        std::string method, path;
        int status;
        std::string body;     // the endpoint's name when it answered 200
        std::string reached;  // the journal entry, or "" when no endpoint ran
    };
    // Matches are whole-path: an added suffix or prefix fails, and so does a trailing slash on a
    // pattern without the optional tail. Paths match case-sensitively and the query is dropped
    // first. A path of 100000 characters after /screensaver/settings/ also reaches no endpoint.
    const Case cases[] = {
        {"PUT", "/screensaver/activation", 200, "activation",
         "activation PUT /screensaver/activation"},
        // The route matches; the endpoint itself refuses the method.
        {"GET", "/screensaver/activation", 501, "", "activation GET /screensaver/activation"},
        {"put", "/wallpaper/settings", 501, "", "wallpaper-settings put /wallpaper/settings"},
        {"PUT", "/wallpaper/settings?x=1", 200, "wallpaper-settings",
         "wallpaper-settings PUT /wallpaper/settings"},
        {"GET", "/screensaver/settings", 200, "screensaver-settings",
         "screensaver-settings GET /screensaver/settings"},
        {"GET", "/screensaver/settings/", 200, "screensaver-settings",
         "screensaver-settings GET /screensaver/settings/"},
        {"PUT", "/screensaver/settings/screensaver-timeout", 200, "screensaver-settings",
         "screensaver-settings PUT /screensaver/settings/screensaver-timeout"},
        {"GET", "/powersettings/settings/a/b", 200, "power-settings",
         "power-settings GET /powersettings/settings/a/b"},
        {"PUT", "/assistant/launch", 200, "assistant-launch",
         "assistant-launch PUT /assistant/launch"},
        {"GET", "/assistant/settings", 200, "assistant-settings",
         "assistant-settings GET /assistant/settings"},
        {"POST", "/screensaver/playlist", 200, "screensaver-playlist",
         "screensaver-playlist POST /screensaver/playlist"},
        {"POST", "/wallpaper/playlist", 200, "wallpaper-playlist",
         "wallpaper-playlist POST /wallpaper/playlist"},
        // No route: 501 from the host, no endpoint runs.
        {"PUT", "/assistant/settings/", 501, "", ""},
        {"PUT", "/screensaver/activationX", 501, "", ""},
        {"PUT", "/x/screensaver/activation", 501, "", ""},
        {"PUT", "/SCREENSAVER/activation", 501, "", ""},
        {"GET", "/", 501, "", ""},
        {"OPTIONS", "/other", 501, "", ""},
        {"PUT", "/screensaver/settings/" + std::string(100000, 'a'), 501, "", ""},
    };
    // Journal size before the current case, so each case checks only what it added.
    std::size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path.substr(0, 60));
        const auto reply = hosts.fetch(c.method, "http://themes" + c.path);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(text(reply.body), c.body);
        EXPECT_EQ(reply.mimeType, "text/plain");
        EXPECT_EQ(header(reply.headers, "Access-Control-Allow-Origin"), "*");
        // Every reply, 200 or 501, carries the status text "Empty".
        EXPECT_EQ(reply.statusText, "Empty");
        const auto entries = journal->entries();
        if (c.reached.empty()) {
            EXPECT_EQ(entries.size(), seen);
        } else {
            // An endpoint that ran adds its call and "done"; ASSERT stops before indexing past the
            // end.
            ASSERT_EQ(entries.size(), seen + 2);
            EXPECT_EQ(entries[seen], c.reached);
        }
        seen = entries.size();
    }
}

TEST_F(ThemesHostTest, PreflightIsAnsweredWithTheRoutesMethodsWithoutTheEndpoint) {
    // Allow-Methods is the route's methods string as given, comma without space.
    // "/powersettings/settings" without a slash still matches through the optional tail.
    const std::pair<std::string, std::string> cases[] = {
        {"/screensaver/settings/screensaver-timeout", "PUT,GET"},
        {"/assistant/launch", "PUT"},
        {"/wallpaper/playlist", "POST"},
        {"/powersettings/settings", "PUT,GET"},
    };
    for (const auto& [path, methods] : cases) {
        SCOPED_TRACE(path);
        const auto reply = hosts.fetch("OPTIONS", "http://themes" + path);
        EXPECT_EQ(reply.status, 204);
        EXPECT_EQ(reply.statusText, "Empty");
        EXPECT_EQ(reply.mimeType, "text/plain");
        EXPECT_TRUE(reply.body.empty());
        // The header map must hold exactly these four headers.
        EXPECT_EQ(reply.headers, (runtime::HeaderMap{
                                     {"Access-Control-Allow-Headers", "accept, content-type"},
                                     {"Access-Control-Allow-Methods", methods},
                                     {"Access-Control-Allow-Origin", "*"},
                                     {"Access-Control-Max-Age", "5"},
                                 }));
    }
    // No pre-flight called an endpoint.
    EXPECT_TRUE(journal->entries().empty());
}

TEST(RouteTableTest, FirstPatternInByteOrderWinsAndDuplicatesKeepTheFirst) {
    auto journal = std::make_shared<Journal>();
    RouteTable table;
    // add returns false for a pattern already present and keeps the earlier route, so the size
    // stays 2.
    EXPECT_TRUE(table.add(std::make_unique<FakeRoute>("exact", R"(\/ab)", "GET", journal)));
    EXPECT_TRUE(table.add(std::make_unique<FakeRoute>("wide", R"(\/a.*)", "GET", journal)));
    EXPECT_FALSE(table.add(std::make_unique<FakeRoute>("again", R"(\/ab)", "GET", journal)));
    EXPECT_EQ(table.size(), 2u);

    // "\/a.*" sorts before "\/ab" ('.' < 'b'), so it is tried first.
    LocalResponse response;
    ASSERT_NE(table.match("/ab"), nullptr);
    EXPECT_EQ(table.match("/ab")->handleRequest(testing::localRequest("GET", "/ab"), response),
              200);
    EXPECT_EQ(testing::text(response.body), "wide");
    // "/b" matches neither pattern, so match gives nullptr.
    EXPECT_EQ(table.match("/b"), nullptr);
}

// The back end and endpoints are made for every request, and the back end
// outlives the endpoints that refer to it.
TEST(ThemesHostHandlerTest, EveryHandlerBuildsItsOwnBackEndAndTable) {
    // Counts requests per back end; a fresh one starts at 0, so its first answer is 201.
    struct BackEnd {
        int requests = 0;
    };
    class CountingRoute : public RouteHandler {
      public:
        CountingRoute(BackEnd& backEnd, std::weak_ptr<BackEnd> alive, bool& outlived)
            : backEnd_(backEnd), alive_(std::move(alive)), outlived_(outlived) {}
        // On destruction, records through the weak pointer whether the back end is still alive.
        ~CountingRoute() override { outlived_ = !alive_.expired(); }
        std::string pattern() const override { return R"(\/count)"; }
        std::string methods() const override { return "GET"; }
        int handle(const LocalRequest&, LocalResponse&) override {
            // 200 plus the running count, so a reused back end would answer 202 the second time.
            return 200 + ++backEnd_.requests;
        }

      private:
        BackEnd& backEnd_;
        std::weak_ptr<BackEnd> alive_;
        bool& outlived_;
    };

    int setups = 0;
    bool backEndOutlivedEndpoint = false;
    // The route holds only a reference and a weak_ptr, so the returned shared_ptr is what keeps
    // the back end alive.
    const ThemesSetup setup = [&](RouteTable& table) {
        ++setups;
        auto backEnd = std::make_shared<BackEnd>();
        table.add(std::make_unique<CountingRoute>(*backEnd, backEnd, backEndOutlivedEndpoint));
        return backEnd;
    };
    for (int request = 0; request < 2; ++request) {
        // Scoped to one pass, so the handler, its routes and its back end are destroyed before the
        // next.
        ThemesHostHandler handler(setup);
        LocalResponse response;
        // A fresh back end each time: the count starts again.
        EXPECT_EQ(handler.handle(testing::localRequest("GET", "/count"), response), 201);
    }
    // One setup call per handler.
    EXPECT_EQ(setups, 2);
    EXPECT_TRUE(backEndOutlivedEndpoint);
}

}  // namespace
}  // namespace quillora
