#include "platform/file_system.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/win32_error.h"
#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

using quillora::testing::TempFolder;
using quillora::testing::writeFile;

TEST(FileSystemTest, CreateDirectoryAnswersAlreadyExistsForFilesAndFolders) {
    TempFolder temp;
    writeFile(temp / "file", "x");
    EXPECT_EQ(createDirectory(temp / "new"), kErrorSuccess);
    EXPECT_EQ(createDirectory(temp / "new"), kErrorAlreadyExists);
    EXPECT_EQ(createDirectory(temp / "file"), kErrorAlreadyExists);
    EXPECT_EQ(createDirectory(temp / "file/below"), kErrorPathNotFound);
    EXPECT_EQ(createDirectory(temp / "missing/below"), kErrorFileNotFound);
}

TEST(FileSystemTest, ListFolderGivesEveryEntryIncludingDots) {
    TempFolder temp;
    writeFile(temp / "a", "x");
    std::vector<std::string> names;
    EXPECT_EQ(listFolder(temp.path(), names), kErrorSuccess);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a"}));
    EXPECT_EQ(listFolder(temp / "missing", names), kErrorFileNotFound);
}

}  // namespace
}  // namespace quillora::platform
