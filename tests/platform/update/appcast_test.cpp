/*
 * Tests compareVersions and newestAppcastItem. newestAppcastItem picks the item with the highest
 * version from an RSS appcast and reports its title, version and download URL. Text that is not
 * well-formed, declares a document type, is too large or lists no version yields nothing, with the
 * reason written into an optional problem string. Very long text and deeply nested elements must
 * still be read.
 */
#include "platform/update/appcast.h"

#include <gtest/gtest.h>

namespace quillora::platform {
namespace {

TEST(AppcastTest, VersionsCompareByNumbersThenPreReleaseSuffix) {
    // The cases show that missing components count as zero ("1.0" equals "1.0.0") and that numbers
    // compare as numbers (10 beats 9). A release beats its "-beta", "beta" beats "alpha", and an
    // empty version is lowest.
    struct Case {
        std::string a, b;
        int sign;
    };
    const Case cases[] = {
        {"1.0.1028-beta", "1.0.1028-beta", 0},
        {"1.0.1029", "1.0.1028-beta", 1},
        {"1.0.1028", "1.0.1028-beta", 1},
        {"1.0.1027", "1.0.1028-beta", -1},
        {"1.1", "1.0.1028", 1},
        {"1.0", "1.0.0", 0},
        {"2.0-beta", "2.0-alpha", 1},
        {"10.0", "9.9", 1},
        {"", "1.0", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        const int result = compareVersions(c.a, c.b);
        // Maps any positive result to 1 and any negative one to -1, so only the sign is checked.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
}

TEST(AppcastTest, TheNewestItemOfAFeed) {
    // A version can be an enclosure attribute, even with spaces around "=", or a sparkle:version
    // element whose text is trimmed. 1.0.1100 beats 1.0.1050 and 1.0.900, and the item without a
    // version is skipped.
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

TEST(AppcastTest, TextWithoutVersionedItemsHasNoNewestAndSaysWhy) {
    struct Case {
        std::string text, problem;
    };
    // The item is valid, so in the broken feeds below only the well-formedness, document type or
    // size check can be what rejects the text.
    const std::string item = "<item><enclosure sparkle:version=\"1.0.2000\"/></item>";
    const Case cases[] = {
        {"", "not well-formed"},
        {"not xml at all", "not well-formed"},
        {"<rss><channel><item><title>x</title></item></channel></rss>", "lists no version"},
        // A versioned item in a broken feed does not count.
        {"<rss><channel>" + item + "</channel>", "not well-formed"},
        {"<rss><channel>" + item + "</rss>", "not well-formed"},
        // Entities are where XML parsers are weakest; an appcast needs none.
        {"<!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
         "<rss><channel>" +
             item + "</channel></rss>",
         "document type"},
        {"<rss>" + std::string(kMaxAppcastBytes, ' ') + item + "</rss>", "larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        std::string problem;
        // Only a fragment of the problem text is checked, and the full message is printed on
        // failure.
        EXPECT_FALSE(newestAppcastItem(c.text, &problem));
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

// Sizes that exhausted the stack of a pattern matcher that recursed per
// character, and nesting that would exhaust a parser that recursed per element.
TEST(AppcastTest, LongTextAndDeepNestingAreRead) {
    struct Case {
        std::string name, feed;
    };
    const std::string version = "<enclosure url=\"u\" sparkle:version=\"1.0.1100\"/>";
    std::string deep;
    // 200000 nested d elements come before the enclosure, so the version is found only if parsing
    // gets all the way through the nest.
    for (int i = 0; i < 200000; ++i) deep += "<d>";
    for (int i = 0; i < 200000; ++i) deep += "</d>";
    // Besides the nesting, 200000 plain characters of notes and 100000 "<" inside a CDATA section
    // must be read as text.
    const Case cases[] = {
        {"long notes", "<rss><channel><item><title>T</title><description>" +
                           std::string(200000, 'n') + "</description>" + version +
                           "</item></channel></rss>"},
        {"long markup notes", "<rss><channel><item><title>T</title><description><![CDATA[" +
                                  std::string(100000, '<') + "]]></description>" + version +
                                  "</item></channel></rss>"},
        {"deep nesting",
         "<rss><channel><item><title>T</title>" + deep + version + "</item></channel></rss>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        const auto newest = newestAppcastItem(c.feed, &problem);
        ASSERT_TRUE(newest) << problem;
        EXPECT_EQ(newest->version, "1.0.1100");
        EXPECT_EQ(newest->title, "T");
        EXPECT_EQ(newest->downloadUrl, "u");
    }
}

}  // namespace
}  // namespace quillora::platform
