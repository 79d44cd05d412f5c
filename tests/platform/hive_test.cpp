/*
 * Tests the in-memory Hive. Key paths and value names match without regard to case, with simple
 * Unicode folding, while the first stored spelling is kept. setValue and createKey report whether
 * anything changed, and deleteKey removes exactly one subtree. isValidKeyPath and isValidValueName
 * reject what the text form cannot hold.
 */
#include "platform/hive/hive.h"

#include <gtest/gtest.h>

#include "platform/hive/unicode.h"
#include "platform/registry.h"
#include "tests/support/registry_sandbox.h"

namespace quillora::platform::hive {
namespace {

using quillora::testing::dwordBytes;

TEST(HiveTest, NamesCompareCaseInsensitivelyBeyondAscii) {
    struct Case {
        std::u16string stored, asked;
        bool same;
    };
    // Folding maps one character to one, so "ß" does not match "SS", an accent is not dropped and
    // a prefix is no match. The Greek case needs the final "ς" to fold like "Σ", and the Deseret
    // pair lies outside the BMP as surrogate pairs.
    const Case cases[] = {
        {u"Software", u"SOFTWARE", true},
        {u"Zoë Ärger", u"ZOË ÄRGER", true},
        {u"Привет", u"пРИВЕТ", true},
        {u"Σίσυφος", u"ΣΊΣΥΦΟΣ", true},
        {u"ｆｕｌｌ", u"ＦＵＬＬ", true},
        {u"\U00010428", u"\U00010400", true},  // Deseret, outside the BMP
        {u"straße", u"STRASSE", false},        // simple folding maps one to one
        {u"a", u"á", false},
        {u"ab", u"abc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.asked.begin(), c.asked.end()));
        Hive hive;
        hive.createKey(u"Root\\" + c.stored);
        hive.setValue(u"Root\\" + c.stored, {c.stored, kRegDword, dwordBytes(1)});
        // The root part is asked as ROOT too, so the whole path is matched without regard to case,
        // not only its last part.
        const HiveKey* key = hive.findKey(u"ROOT\\" + c.asked);
        EXPECT_EQ(key != nullptr, c.same);
        if (key != nullptr) {
            EXPECT_EQ(key->path, u"Root\\" + c.stored);  // the stored case is kept
            EXPECT_NE(findValue(*key, c.asked), nullptr);
        }
        // The free functions must agree with the lookups, and so must comparing the foldCase
        // results.
        EXPECT_EQ(equalsIgnoringCase(c.stored, c.asked), c.same);
        EXPECT_EQ(foldCase(c.stored) == foldCase(c.asked), c.same);
    }
}

TEST(HiveTest, SettingAValueKeepsTheFirstNameAndPlaceAndReportsRealChanges) {
    Hive hive;
    hive.createKey(u"K");
    // setValue answers true only for a new value, new data or a new type. The same data under
    // another casing of the name is no change, and the spelling "Count" stays.
    EXPECT_TRUE(hive.setValue(u"K", {u"Count", kRegDword, dwordBytes(1)}));
    EXPECT_TRUE(hive.setValue(u"K", {u"Other", kRegDword, dwordBytes(2)}));
    EXPECT_FALSE(hive.setValue(u"k", {u"COUNT", kRegDword, dwordBytes(1)})) << "same data";
    EXPECT_TRUE(hive.setValue(u"k", {u"COUNT", kRegBinary, dwordBytes(1)})) << "type alone changed";
    EXPECT_TRUE(hive.setValue(u"k", {u"count", kRegDword, dwordBytes(3)}));
    // A missing key is not created, so the set fails.
    EXPECT_FALSE(hive.setValue(u"Missing", {u"x", kRegDword, dwordBytes(3)}));
    const HiveKey* key = hive.findKey(u"K");
    // Only two values remain: the writes to COUNT and count updated Count in place at index 0,
    // keeping its first spelling.
    ASSERT_EQ(key->values.size(), 2u);
    EXPECT_EQ(key->values[0], (HiveValue{u"Count", kRegDword, dwordBytes(3)}));
    EXPECT_TRUE(hive.deleteValue(u"K", u"cOUNT"));
    EXPECT_FALSE(hive.deleteValue(u"K", u"Count"));
    // The pointer from findKey still reaches the live key after deleteValue, and it shows one
    // value left.
    EXPECT_EQ(key->values.size(), 1u);
}

TEST(HiveTest, CreatingAKeyAddsItsParentsAndKeepsTheirCase) {
    Hive hive;
    EXPECT_TRUE(hive.createKey(u"Software\\Vendor"));
    EXPECT_TRUE(hive.createKey(u"SOFTWARE\\VENDOR\\Product\\Deep"));
    // The key already exists as a parent of Deep, so createKey answers false.
    EXPECT_FALSE(hive.createKey(u"software\\vendor\\product"));
    ASSERT_NE(hive.findKey(u"software\\vendor\\product"), nullptr);
    // Parents keep the spelling of their first creation, "Software\Vendor", not the
    // "SOFTWARE\VENDOR" given later.
    EXPECT_EQ(hive.findKey(u"software\\vendor\\product\\deep")->path,
              u"Software\\Vendor\\Product\\Deep");
}

// Keys whose names share a prefix sit next to each other in the tree order;
// deleting one subtree must take exactly that subtree.
TEST(HiveTest, DeletingAKeyTakesItsSubtreeAndNothingElse) {
    Hive hive;
    // "B C", "B-" and "BC" share the prefix "B" with the deleted key without being below it, so
    // deleting by string prefix alone would take them too.
    for (const char16_t* path :
         {u"A\\B\\C", u"A\\B\\C\\D", u"A\\B C", u"A\\BC", u"A\\B-", u"A\\B\\E", u"AB", u"A B"}) {
        hive.createKey(path);
    }
    EXPECT_TRUE(hive.deleteKey(u"a\\b"));
    EXPECT_FALSE(hive.deleteKey(u"a\\b"));
    EXPECT_FALSE(hive.deleteKey(u"")) << "the root always exists";
    std::vector<std::u16string> left;
    hive.forEachKey([&](const HiveKey& key) { left.push_back(key.path); });
    // The root comes first, as the empty path. The order compares path parts, so A's children come
    // before "A B", even though a space sorts before a backslash as a character.
    const std::vector<std::u16string> expected{u"",      u"A",   u"A\\B C", u"A\\B-",
                                               u"A\\BC", u"A B", u"AB"};
    EXPECT_EQ(left, expected);
    // Only direct children are listed, under their stored names.
    EXPECT_EQ(hive.subKeyNames(u"a"), (std::vector<std::u16string>{u"B C", u"B-", u"BC"}));
    EXPECT_EQ(hive.subKeyNames(u""), (std::vector<std::u16string>{u"A", u"A B", u"AB"}));
}

TEST(HiveTest, RejectsPathsAndNamesTheFileCannotHold) {
    // Empty parts, a leading or trailing separator, a line break and a lone surrogate cannot be
    // written into a section header.
    for (std::u16string_view path : {u"\\A", u"A\\", u"A\\\\B", u"A\nB", u"A\xD800"}) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        EXPECT_FALSE(isValidKeyPath(path));
    }
    // The empty path is the root; brackets, quotes and non-ASCII letters are allowed in a key
    // path.
    EXPECT_TRUE(isValidKeyPath(u""));
    EXPECT_TRUE(isValidKeyPath(u"Software\\A [b] \"c\" é"));
    EXPECT_FALSE(isValidValueName(u"line\nbreak"));
    EXPECT_FALSE(isValidValueName(u"\xDC00"));
    // The empty name is the default value; quotes, a backslash, '=' and brackets are allowed in a
    // name, but a line break and a lone surrogate are not.
    EXPECT_TRUE(isValidValueName(u""));
    EXPECT_TRUE(isValidValueName(u"a \\ \"b\" = [c]"));
}

}  // namespace
}  // namespace quillora::platform::hive
