/*
 * Checks the addresses built for the player start page, the configurator start page and the error
 * page. They are built under a fixed English locale and a data folder whose path holds a space,
 * "%" and "#" that must be percent-encoded in file URLs. An unusable data folder must give empty
 * addresses and one error line per call.
 */
#include "browser/hosting/url_builder.h"

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

using testing::ScopedEnv;

constexpr const char* kUnknown =
    "Quillora encounters unknown error.&errorCode=net::ERR_NAME_NOT_RESOLVED"
    "&linkMessage=Please click here to report this issue.";

class UrlBuilderTest : public ::testing::Test {
  protected:
    ScopedEnv language{"LC_ALL", "en_US.UTF-8"};
    // This path becomes /home/A%20B/x%25y%23z in the expected file addresses.
    ScopedEnv folder{"XDG_DATA_HOME", "/home/A B/x%y#z"};
};

LaunchOptions player() { return LaunchOptions::fromArguments({"Quillora", "/s"}); }

TEST_F(UrlBuilderTest, PlayerStartPagesDifferOnlyInTheBrowserIndex) {
    const std::string base =
        "file:///home/A%20B/x%25y%23z/RirUzuzezUrizi/screensaver/webapp/index.html#/?browserId=";
    EXPECT_EQ(buildStartUrl(0, player()), base + "0");
    EXPECT_EQ(buildStartUrl(3, player()), base + "3");
}

TEST_F(UrlBuilderTest, ConfiguratorStartPage) {
    // The configurator page comes from the server named in this variable, not from the data
    // folder.
    ScopedEnv server("QUILLORA_CONTENT_SERVER", "http://127.0.0.1:8080");
    const std::string page = "http://127.0.0.1:8080/v2/latest/index.html#/configurator?src=";
    // A --src value follows "src=". The query of an open link is appended after "&", keeping
    // spaces and the fragment as given. A link with an empty query or none adds nothing.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"Quillora"}, page},
        {{"Quillora", "--src=assistant"}, page + "assistant"},
        {{"Quillora", "--src=assistant", "x-com-orvanegames-qorscreensaver://open?tab=art"},
         page + "assistant&tab=art"},
        {{"Quillora", "x-com-orvanegames-qorscreensaver://open?tab=a b#frag"},
         page + "&tab=a b#frag"},
        {{"Quillora", "x-com-orvanegames-qorscreensaver://open?"}, page},
        {{"Quillora", "x-com-orvanegames-qorscreensaver://open"}, page},
    };
    for (const auto& [argv, expected] : cases) {
        SCOPED_TRACE(argv.back());
        EXPECT_EQ(buildStartUrl(7, LaunchOptions::fromArguments(argv)), expected);
    }
}

TEST_F(UrlBuilderTest, ErrorPagesByBrowserErrorCode) {
    const std::string page =
        "file:///home/A%20B/x%25y%23z/RirUzuzezUrizi/screensaver/webapp/error.html?message=";
    // Codes -106, -100, -102 and -104 have their own messages; any other code gets the
    // unknown-error text with the given error name appended.
    const std::pair<int, std::string> cases[] = {
        {-106,
         "Quillora can\u2019t connect to the internet. <br>Please check your connection and "
         "restart the application."},
        {-100, "Quillora can\u2019t connect to server. Please try again later."},
        {-102, "Quillora can\u2019t connect to server. Please try again later."},
        {-104, "Quillora can\u2019t connect to server. Please try again later."},
        {-105, kUnknown},
        {-99, kUnknown},
        {-107, kUnknown},
    };
    for (const auto& [code, message] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(buildErrorUrl(code, "net::ERR_NAME_NOT_RESOLVED"), page + message);
    }
}

TEST_F(UrlBuilderTest, ALanguageWithoutTheTextsStillGetsAnAddress) {
    ScopedEnv german("LC_ALL", "de_DE.UTF-8");
    // Without texts for this language the message is empty, but the address is still built.
    EXPECT_TRUE(buildErrorUrl(-102, "x").ends_with("/error.html?message="));
}

TEST_F(UrlBuilderTest, AnUnknownFolderGivesEmptyAddressesAndAnErrorLine) {
    std::ostringstream lines;
    auto logger = std::make_shared<spdlog::logger>(
        "app", std::make_shared<spdlog::sinks::ostream_sink_st>(lines));
    logger->set_pattern("%l %v");
    spdlog::register_logger(logger);
    // A 301-character data folder makes the path lookup fail with code 4. This is logged through
    // the registered "app" logger once for each of the two calls.
    ScopedEnv tooLong("XDG_DATA_HOME", "/" + std::string(300, 'x'));
    EXPECT_EQ(buildStartUrl(0, player()), "");
    EXPECT_EQ(buildErrorUrl(-105, "x"), "");
    spdlog::drop("app");
    EXPECT_EQ(lines.str(),
              "error URLBuilder could not get appdata path. Error code: 4\n"
              "error URLBuilder could not get appdata path. Error code: 4\n");
}

}  // namespace
}  // namespace quillora
