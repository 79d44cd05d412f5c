/*
 * Drives PageQueryHandler::OnQuery with requests from frames at chosen addresses. It checks which
 * requests the handler answers and which update-control callbacks each request triggers. The
 * controls are three lambdas over file-level globals: a check that only records itself, a getter
 * of gAutomatic, and a setter that records and stores the new choice. Because they share those
 * globals, consecutive queries in one test see each other's effects, and SetUp resets them before
 * every test. The ask helper builds a fresh browser and frame for each call.
 */
#include "browser/queries/page_query_handler.h"

#include <gtest/gtest.h>

#include "runtime/threads.h"

namespace quillora {
namespace {

// The checker as the queries see it: calls are recorded, the choice kept.
std::vector<std::string> gCalls;
// Holds the automatic-update choice. The getter returns it and the setter overwrites it, so
// IsAutoUpdateOn answers whatever the last Set query stored.
int gAutomatic = 0;
UpdateControls recordingControls() {
    return {[] { gCalls.push_back("check"); }, [] { return gAutomatic; },
            [](int on) {
                gCalls.push_back("set " + std::to_string(on));
                gAutomatic = on;
            }};
}

// Captures whichever callback the handler invokes. Both fields stay empty when the query is not
// handled, and ask relies on that to tell a query left to others from an answer.
class Answer : public runtime::MessageRouterBrowserSide::Callback {
  public:
    void Success(const std::string& response) override { success = response; }
    void Failure(int code, const std::string&) override { failure = code; }
    std::optional<std::string> success;
    std::optional<int> failure;
};

class PageQueryHandlerTest : public ::testing::Test {
  protected:
    runtime::RuntimeThreads threads;  // the test runs on the UI thread
    void SetUp() override {
        gCalls.clear();
        gAutomatic = 0;
    }
    // The handler's answer to `request` from a frame at `url`; nullopt when
    // it left the query to others.
    std::optional<std::string> ask(PageQueryHandler& handler, const std::string& url,
                                   const std::string& request) {
        auto browser = runtime::Browser::Make(1, false, nullptr, 0, {});
        auto frame = std::make_shared<runtime::Frame>(browser, "main", url, true);
        auto answer = std::make_shared<Answer>();
        const bool handled = handler.OnQuery(browser, frame, 7, request, false, answer);
        // A handled query must have called Success and an unhandled one must not have touched the
        // callback. None of these requests is expected to end in Failure.
        EXPECT_EQ(handled, answer->success.has_value());
        EXPECT_FALSE(answer->failure.has_value());
        return answer->success;
    }

    // Built from a launch-link argument so that launchedFromUrl holds the link. startUrl is then
    // overridden with the address that served frames must begin with.
    LaunchOptions options = [] {
        auto built = LaunchOptions::fromArguments(
            {"Quillora", "x-com-orvanegames-qorscreensaver:open?art=42"});
        built.startUrl = "https://content.example/v2/latest/index.html";
        return built;
    }();
    // The start address plus a fragment, so it begins with startUrl and is served.
    const std::string page = "https://content.example/v2/latest/index.html#/configurator?src=";
};

TEST_F(PageQueryHandlerTest, QueriesMatchByPrefixInTableOrder) {
    // One handler serves every case in order, so the Set queries change what later IsAutoUpdateOn
    // cases read: false, then true after set 1, then false again after set 0.
    PageQueryHandler handler(options, recordingControls());
    struct Case {
        std::string request;
        std::optional<std::string> answer;
        std::vector<std::string> calls;
    };
    // Matching is by case-sensitive prefix. A request with trailing text still runs the check,
    // while a lower-case prefix, a leading space, an unknown name or the empty request go
    // unanswered and call nothing.
    const Case cases[] = {
        {"QSS.GetLaunchedFromURL", "x-com-orvanegames-qorscreensaver:open?art=42", {}},
        {"QSS.CheckForUpdates", "true", {"check"}},
        {"QSS.CheckForUpdates and more", "true", {"check"}},
        {"QSS.IsAutoUpdateOn", "false", {}},
        {"QSS.SetAutoUpdateOn", "true", {"set 1"}},
        {"QSS.IsAutoUpdateOn", "true", {}},
        {"QSS.SetAutoUpdateOff", "true", {"set 0"}},
        {"QSS.IsAutoUpdateOn", "false", {}},
        {"qss.IsAutoUpdateOn", std::nullopt, {}},
        {"QSS.Unknown", std::nullopt, {}},
        {" QSS.CheckForUpdates", std::nullopt, {}},
        {"", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // Cleared per case so that each expected list holds only that case's own callbacks.
        gCalls.clear();
        EXPECT_EQ(ask(handler, page, c.request), c.answer);
        EXPECT_EQ(gCalls, c.calls);
    }
}

// Only frames whose address begins with the start address: not the
// player's local files (which get the bindings), not another page of the
// start address's own server, not another site.
TEST_F(PageQueryHandlerTest, OnlyPagesUnderTheStartAddressAreServed) {
    PageQueryHandler handler(options, recordingControls());
    for (const std::string url :
         {"file:///home/u/.local/share/RirUzuzezUrizi/screensaver/webapp/index.html",
          "https://content.example/v2/other.html", "https://content.example/",
          "https://elsewhere.example/", "http://content.example/v2/latest/index.html",
          "https://content.example:8443/v2/latest/index.html", "about:blank", ""}) {
        SCOPED_TRACE(url);
        // SetAutoUpdateOn would record a set call if it were served, so the empty call list below
        // shows that none of these addresses reached the controls: not another scheme, port, path,
        // host, blank page, empty address or local file.
        EXPECT_EQ(ask(handler, url, "QSS.SetAutoUpdateOn"), std::nullopt);
    }
    EXPECT_TRUE(gCalls.empty());
    // The start address itself, with a fragment and with a query string, all begin with startUrl
    // and are answered.
    for (const std::string& url : {options.startUrl, page, options.startUrl + "?src=assistant"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(ask(handler, url, "QSS.IsAutoUpdateOn"), "false");
    }
}

// The empty text begins every address; it must not open the queries to all.
TEST_F(PageQueryHandlerTest, WithoutAStartAddressNoPageIsServed) {
    options.startUrl.clear();
    PageQueryHandler handler(options, recordingControls());
    for (const std::string url :
         {"https://content.example/v2/latest/index.html", "file:///home/u/webapp/index.html"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(ask(handler, url, "QSS.SetAutoUpdateOn"), std::nullopt);
    }
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(PageQueryHandlerTest, ARunWithoutALinkAnswersTheEmptyText) {
    // Without a launch link the query is still answered, with the empty string, rather than left
    // to others.
    options.launchedFromUrl.clear();
    PageQueryHandler handler(options, recordingControls());
    EXPECT_EQ(ask(handler, page, "QSS.GetLaunchedFromURL"), "");
}

}  // namespace
}  // namespace quillora
