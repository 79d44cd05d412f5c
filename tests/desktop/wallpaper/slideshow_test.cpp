#include "desktop/wallpaper/slideshow.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace quillora::desktop {
namespace {

using testing::TempFolder;

class SlideshowTest : public ::testing::Test {
  protected:
    void add(const std::string& name) { testing::writeFile(folder_ / name, "picture"); }
    void remove(const std::string& name) { std::filesystem::remove(folder_ / name); }
    SlideshowSettings settings(bool shuffle) const { return {folder_.path(), shuffle, 60'000}; }

    // The names of the next `count` pictures; "-" for a turn without one.
    std::vector<std::string> turns(Slideshow& slideshow, int count) const {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            const std::optional<std::string> path = slideshow.next();
            if (path) {
                EXPECT_EQ(std::filesystem::path(*path).parent_path(), folder_.path());
            }
            names.push_back(path ? std::filesystem::path(*path).filename().string() : "-");
        }
        return names;
    }

    TempFolder folder_;
};

using Names = std::vector<std::string>;

TEST_F(SlideshowTest, InNameOrderOnlyJpegAndPngFiles) {
    for (const char* name : {"b.jpg", "a.PNG", "c.jpeg", "d.gif", "e.txt", "f.Jpg", "jpg"})
        add(name);
    std::filesystem::create_directory(folder_ / "sub.jpg");
    // A link is not listed: a listed name is opened without following one.
    std::filesystem::create_symlink(folder_ / "b.jpg", folder_ / "e.jpg");
    Slideshow slideshow;
    slideshow.configure(settings(false));
    EXPECT_EQ(turns(slideshow, 5), (Names{"a.PNG", "b.jpg", "c.jpeg", "f.Jpg", "a.PNG"}));
}

// The folder is listed at every turn: the place in the order is kept by
// name, whatever came or went.
TEST_F(SlideshowTest, InNameOrderChangesCountFromTheNextTurn) {
    for (const char* name : {"a.jpg", "c.jpg", "e.jpg"}) add(name);
    Slideshow slideshow;
    slideshow.configure(settings(false));
    EXPECT_EQ(turns(slideshow, 1), Names{"a.jpg"});
    add("b.jpg");
    EXPECT_EQ(turns(slideshow, 2), (Names{"b.jpg", "c.jpg"}));
    remove("c.jpg");  // the one shown last goes
    remove("e.jpg");
    add("d.jpg");
    EXPECT_EQ(turns(slideshow, 3), (Names{"d.jpg", "a.jpg", "b.jpg"}));
}

// Every pass deals each picture once; the last of a pass never opens the
// next. Over many seeds, so an unlucky shuffle would show.
TEST_F(SlideshowTest, ShuffledEveryPictureOncePerPassNeverTwiceInARow) {
    for (const char* name : {"a.jpg", "b.png", "c.jpg"}) add(name);
    std::set<Names> orders;
    for (std::uint32_t seed = 0; seed < 60; ++seed) {
        SCOPED_TRACE(seed);
        Slideshow slideshow(seed);
        slideshow.configure(settings(true));
        const Names shown = turns(slideshow, 12);
        for (std::size_t pass = 0; pass < 4; ++pass) {
            const std::set<std::string> dealt(shown.begin() + static_cast<long>(pass * 3),
                                              shown.begin() + static_cast<long>(pass * 3 + 3));
            EXPECT_EQ(dealt, (std::set<std::string>{"a.jpg", "b.png", "c.jpg"}));
        }
        for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]);
        orders.insert(Names(shown.begin(), shown.begin() + 3));
    }
    EXPECT_EQ(orders.size(), 6u);  // every order of three comes up
}

TEST_F(SlideshowTest, ShuffledNewPicturesJoinThePassGoneOnesLeaveIt) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) add(name);
    for (std::uint32_t seed = 0; seed < 30; ++seed) {
        SCOPED_TRACE(seed);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) add(name);
        remove("d.jpg");
        Slideshow slideshow(seed);
        slideshow.configure(settings(true));
        const std::string first = turns(slideshow, 1)[0];
        add("d.jpg");
        // One of the two not dealt yet goes before it is dealt.
        const std::string goner = first == "a.jpg" ? "b.jpg" : "a.jpg";
        remove(goner);
        const Names rest = turns(slideshow, 2);
        std::set<std::string> pass{first, rest[0], rest[1]};
        std::set<std::string> expected{"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
        expected.erase(goner);
        EXPECT_EQ(pass, expected);
        EXPECT_NE(rest[0], first);
        EXPECT_NE(rest[1], rest[0]);
        EXPECT_NE(turns(slideshow, 1)[0], rest[1]);  // across the pass too
    }
}

TEST_F(SlideshowTest, ASinglePictureIsAllThereIs) {
    add("only.jpg");
    for (const bool shuffle : {false, true}) {
        SCOPED_TRACE(shuffle);
        Slideshow slideshow;
        slideshow.configure(settings(shuffle));
        EXPECT_EQ(turns(slideshow, 3), (Names{"only.jpg", "only.jpg", "only.jpg"}));
    }
}

// Nothing to show keeps the desktop as it is and is said once, until
// pictures come back.
TEST_F(SlideshowTest, AnEmptyOrVanishedFolderShowsNothingAndSaysSoOnce) {
    testing::LogCapture log;
    Slideshow slideshow;
    slideshow.configure(settings(false));
    EXPECT_EQ(turns(slideshow, 2), (Names{"-", "-"}));
    add("a.jpg");
    EXPECT_EQ(turns(slideshow, 1), Names{"a.jpg"});
    std::filesystem::remove_all(folder_.path());
    EXPECT_EQ(turns(slideshow, 2), (Names{"-", "-"}));
    std::size_t said = 0;
    for (const std::string& line : log.lines()) {
        if (line.find("no JPEG or PNG pictures") != std::string::npos) ++said;
    }
    EXPECT_EQ(said, 2u);  // once for each time the pictures went
}

TEST_F(SlideshowTest, AnotherFolderStartsOverWithoutRepeatingTheLastPicture) {
    for (const char* name : {"a.jpg", "b.jpg"}) add(name);
    TempFolder other;
    testing::writeFile(other / "b.jpg", "picture");
    testing::writeFile(other / "c.jpg", "picture");
    Slideshow slideshow;
    slideshow.configure(settings(false));
    EXPECT_EQ(turns(slideshow, 2), (Names{"a.jpg", "b.jpg"}));
    slideshow.configure({other.path(), false, 60'000});
    const std::optional<std::string> next = slideshow.next();
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, other / "c.jpg");
}

}  // namespace
}  // namespace quillora::desktop
