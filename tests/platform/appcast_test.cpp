/*
 * Checks the version comparison and the pick of a feed's newest item: compareVersions is tested
 * only for the sign of its result, and newestAppcastItem for the version, title and download
 * address it takes from a feed, and for returning nothing when no item carries a version.
 */
#include "platform/appcast.h"

#include <gtest/gtest.h>

namespace quillora::platform {
namespace {

TEST(AppcastTest, VersionsCompareByNumbersThenPreReleaseSuffix) {
    struct Case {
        std::string a, b;
        int sign;
    };
    // As the cases expect, a missing part counts as zero ("1.0" equals "1.0.0"), parts compare as
    // numbers ("10.0" above "9.9"), a release ranks above the pre-release of its numbers, and the
    // empty string ranks below a version.
    const Case cases[] = {
        {"1.0.1028-beta", "1.0.1028-beta", 0}, {"1.0.1029", "1.0.1028-beta", 1},
        {"1.0.1028", "1.0.1028-beta", 1},      {"1.0.1027", "1.0.1028-beta", -1},
        {"1.1", "1.0.1028", 1},                {"1.0", "1.0.0", 0},
        {"2.0-beta", "2.0-alpha", 1},          {"10.0", "9.9", 1},
        {"", "1.0", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        const int result = compareVersions(c.a, c.b);
        // Folds any magnitude to -1, 0 or 1, so only the sign of compareVersions is held to the
        // case.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
}

TEST(AppcastTest, TheNewestItemOfAFeed) {
    // Versions come in the attribute form, blanks around its equals sign included, and the element
    // form with padding; 1.0.1100 must win over 1.0.1050 and 1.0.900, and the unversioned item is
    // passed over.
    const std::string feed = R"(<?xml version="1.0"?>
<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
 <channel>
  <item><title>Old</title>
   <enclosure url="https://example.invalid/old.exe" sparkle:version="1.0.900" /></item>
  <item><title>Newest</title>
   <enclosure url="https://example.invalid/new.exe" sparkle:version = "1.0.1100" length="1"/></item>
  <item><title>Element form</title><sparkle:version> 1.0.1050 </sparkle:version></item>
  <item><title>No version</title></item>
 </channel>
</rss>)";
    const auto newest = newestAppcastItem(feed);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->version, "1.0.1100");
    EXPECT_EQ(newest->title, "Newest");
    EXPECT_EQ(newest->downloadUrl, "https://example.invalid/new.exe");
}

TEST(AppcastTest, TextWithoutVersionedItemsHasNoNewest) {
    // Empty text, text that is not XML, and a feed whose only item has no version all give no
    // item.
    for (const char* text : {"", "not xml at all", "<rss><channel><item><title>x</title></item></channel></rss>"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(newestAppcastItem(text));
    }
}

}  // namespace
}  // namespace quillora::platform
