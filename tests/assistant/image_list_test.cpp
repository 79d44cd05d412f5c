/*
 * Tests listImages on temporary folders: which entries count as images by the ending of their
 * names, and what an unsearchable folder gives.
 */
#include "assistant/image_list.h"

#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "common/text.h"
#include "tests/support/temp_folder.h"

namespace quillora::assistant {
namespace {

using testing::TempFolder;

TEST(ImageListTest, ListsWhatEndsInJpgWhateverItsCase) {
    TempFolder temp;
    // Only ".jpg" endings count, in any case; ".jpeg", a bare "jpg" and ".jpg.txt" do not, while
    // the directory named folder.jpg is listed, since only names are checked.
    for (const char* name : {"a.jpg", "B.JPG", "c.Jpg", "d.jpeg", "e.png", "jpg", "f.jpg.txt"}) {
        testing::writeFile(temp / name, "x");
    }
    std::filesystem::create_directory(temp / "folder.jpg");
    const std::u16string folder = utf8ToWide(temp.path());
    const auto images = listImages(folder);
    const std::set<std::u16string> found(images.begin(), images.end());
    const std::set<std::u16string> expected = {folder + u"/a.jpg", folder + u"/B.JPG",
                                               folder + u"/c.Jpg", folder + u"/folder.jpg"};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(images.size(), expected.size());
}

TEST(ImageListTest, AFolderThatCannotBeSearchedGivesNothingAndSaysSo) {
    TempFolder temp;
    std::ostringstream captured;
    // Standard output is redirected around the call alone, so the capture holds only what
    // listImages prints.
    auto* previous = std::cout.rdbuf(captured.rdbuf());
    const auto images = listImages(utf8ToWide(temp / "missing"));
    std::cout.rdbuf(previous);
    EXPECT_TRUE(images.empty());
    EXPECT_EQ(captured.str(), "-1\nInvalid handle " + temp / "missing" + "\n");
}

}  // namespace
}  // namespace quillora::assistant
