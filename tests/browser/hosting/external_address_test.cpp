/*
 * Checks which addresses may be passed to the desktop opener and how they are passed. Only http,
 * https and mailto addresses with something after the scheme are allowed, in any letter case, and
 * without spaces, newlines or a leading blank. Anything else is refused and logged.
 */
#include "browser/hosting/external_address.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/background_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

TEST(ExternalAddressTest, OnlyWebAndMailAddressesGoToTheDesktop) {
    struct Case {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.com/page?x=1", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"mailto:art@example.com", true},
        {"MailTo:art@example.com", true},
        {"https://", false},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"smb://server/share", false},
        {"x-com-orvanegames-qorscreensaver:open", false},
        {"--help", false},
        {"https://example.com/a b", false},
        {"https://example.com/\nSecond line", false},
        {" https://example.com/", false},
        {"http:/example.com", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(isDesktopAddress(c.address), c.allowed);
    }
}

// xdg-open is looked up on PATH: a stand-in records what it was given.
TEST(ExternalAddressTest, AnAllowedAddressIsTheOneArgumentOfXdgOpenARefusedOneIsLogged) {
    testing::TempFolder folder;
    // The script writes its arguments, each followed by "|", to a file beside itself. An address
    // containing ";" and "&" then shows it arrived as one argument, not split by a shell.
    testing::writeFile(folder / "xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.args\"\n");
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    testing::ScopedEnv path("PATH", folder.path() + ":/usr/bin:/bin");
    testing::LogCapture log;

    EXPECT_TRUE(openExternalAddress("https://example.com/a;b&c"));
    // The script runs in the background, so the test polls until the file has content.
    testing::eventually([&] { return !testing::readFile(folder / "xdg-open.args").empty(); });
    EXPECT_EQ(testing::readFile(folder / "xdg-open.args"), "https://example.com/a;b&c|");

    EXPECT_FALSE(openExternalAddress("file:///etc/passwd\nforged line"));
    // The refused address's newline appears as "?" in the log, keeping the entry on one line.
    EXPECT_TRUE(
        log.contains("Refused to open \"file:///etc/passwd?forged line\": only http, https and "
                     "mailto addresses are opened"));
}

}  // namespace
}  // namespace quillora
