/*
 * Tests AppPages::contains, which decides from a start address and a local web-app folder whether
 * an address is the application's own. An http address counts when its scheme, host and port match
 * the start address, whatever its path. A file address counts only when it has no host and its
 * path is inside the folder, and escaped dots or slashes do not get it inside. An empty or
 * relative setting makes its half match nothing.
 */
#include "browser/core/app_pages.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

// The one rule for the bindings, the local hosts and the page queries.
TEST(AppPagesTest, OnlyTheStartOriginAndTheWebAppFolderAreTheApplications) {
    const AppPages pages("http://127.0.0.1:8080/v2/latest/index.html",
                         "/home/u/.local/share/RirUzuzezUrizi/screensaver/webapp");
    const std::string folder = "file:///home/u/.local/share/RirUzuzezUrizi/screensaver/webapp";
    struct Case {
        std::string address;
        bool own;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/v2/latest/index.html#/configurator?src=x", true},
        {"http://127.0.0.1:8080/v2/other.html", true},
        {folder + "/index.html#/?browserId=0", true},
        {folder + "/error.html?message=x", true},
        {folder + "/scripts/a%20b.js", true},
        // Another port, scheme or host of the same machine is another site.
        {"http://127.0.0.1:8081/v2/latest/index.html", false},
        {"https://127.0.0.1:8080/v2/latest/index.html", false},
        {"http://localhost:8080/v2/latest/index.html", false},
        {"http://127.0.0.1:8080.evil.example/", false},
        // Files outside the folder, or made to look inside it.
        {folder, false},
        {folder + "-other/index.html", false},
        {folder + "/../../secret.html", false},
        {folder + "/%2E%2E/%2E%2E/secret.html", false},
        {folder + "%2Findex.html", false},
        {"file://otherhost/home/u/.local/share/RirUzuzezUrizi/screensaver/webapp/index.html",
         false},
        {"file:///etc/passwd", false},
        {"about:blank", false},
        {"about:srcdoc", false},
        {"data:text/html,<script>1</script>", false},
        {"http://filesystem/index.html", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(pages.contains(c.address), c.own);
    }
}

TEST(AppPagesTest, WithoutAStartAddressOrFolderNothingIsTheApplications) {
    // A default AppPages matches nothing. With an empty folder no file address matches, and a
    // relative folder does not match a file address built from it.
    const AppPages none;
    EXPECT_FALSE(none.contains("http://127.0.0.1:8080/"));
    EXPECT_FALSE(none.contains("file:///index.html"));
    const AppPages noFolder("http://127.0.0.1:8080/", "");
    EXPECT_TRUE(noFolder.contains("http://127.0.0.1:8080/x"));
    EXPECT_FALSE(noFolder.contains("file:///index.html"));
    const AppPages relativeFolder("", "webapp");
    EXPECT_FALSE(relativeFolder.contains("file:///webapp/index.html"));
}

}  // namespace
}  // namespace quillora
