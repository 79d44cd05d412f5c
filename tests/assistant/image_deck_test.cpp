#include "assistant/image_deck.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

namespace quillora::assistant {
namespace {

std::vector<std::u16string> deal(ImageDeck& deck, std::size_t count) {
    std::vector<std::u16string> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(deck.next());
    return out;
}

// The order is fixed by the engine's seed (5489) and the way the shuffle
// draws; worked out by hand from the engine's first outputs.
TEST(ImageDeckTest, FirstPassesOfAKnownListArePinned) {
    ImageDeck deck;
    deck.replace({u"a", u"b", u"c"});
    EXPECT_EQ(deal(deck, 9),
              (std::vector<std::u16string>{u"c", u"a", u"b", u"a", u"c", u"b", u"c", u"b", u"a"}));
    ImageDeck ten;
    ten.replace({u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"});
    EXPECT_EQ(deal(ten, 10), (std::vector<std::u16string>{u"e", u"a", u"d", u"b", u"f", u"h", u"g",
                                                          u"c", u"j", u"i"}));
}

TEST(ImageDeckTest, EveryPassDealsEachImageOnce) {
    std::vector<std::u16string> images;
    for (char16_t c = u'a'; c < u'a' + 7; ++c) images.push_back(std::u16string(1, c));
    ImageDeck deck;
    deck.replace(images);
    std::vector<std::vector<std::u16string>> passes;
    for (int pass = 0; pass < 5; ++pass) {
        SCOPED_TRACE(pass);
        auto dealt = deal(deck, images.size());
        passes.push_back(dealt);
        std::sort(dealt.begin(), dealt.end());
        EXPECT_EQ(dealt, images);
    }
    EXPECT_NE(passes[0], passes[1]);  // each pass is shuffled afresh
}

// A reload starts a new pass at once, shuffled by the same engine, which is
// never reseeded: the next deal is not the pass that was under way.
TEST(ImageDeckTest, ReplacingStartsANewShuffledPass) {
    ImageDeck deck;
    deck.replace({u"a", u"b", u"c"});
    EXPECT_EQ(deck.next(), u"c");
    deck.replace({u"a", u"b", u"c"});
    EXPECT_EQ(deal(deck, 3), (std::vector<std::u16string>{u"b", u"a", u"c"}));
}

TEST(ImageDeckTest, SmallDecks) {
    ImageDeck deck;
    EXPECT_TRUE(deck.isEmpty());
    EXPECT_EQ(deck.next(), u"");  // never reads past the entries
    deck.replace({u"only"});
    EXPECT_FALSE(deck.isEmpty());
    EXPECT_EQ(deal(deck, 3), (std::vector<std::u16string>{u"only", u"only", u"only"}));
    deck.replace({});
    EXPECT_EQ(deck.next(), u"");
}

}  // namespace
}  // namespace quillora::assistant
