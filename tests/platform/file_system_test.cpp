/*
 * Checks the file system helpers against the error codes and results expected of their Windows
 * counterparts. It covers createDirectory on each kind of existing or missing path, listFolder
 * returning the dot entries too, and moveToFreeName choosing a numbered name instead of
 * overwriting. It also runs pathExists and isDirectory on a folder, a file and a missing path.
 */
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
    // A file in the way counts as already existing, just as a folder does.
    EXPECT_EQ(createDirectory(temp / "file"), kErrorAlreadyExists);
    // A file used as a parent gives kErrorPathNotFound, while a parent that does not exist gives
    // kErrorFileNotFound; the two cases must stay apart.
    EXPECT_EQ(createDirectory(temp / "file/below"), kErrorPathNotFound);
    EXPECT_EQ(createDirectory(temp / "missing/below"), kErrorFileNotFound);
}

TEST(FileSystemTest, ListFolderGivesEveryEntryIncludingDots) {
    TempFolder temp;
    writeFile(temp / "a", "x");
    std::vector<std::string> names;
    EXPECT_EQ(listFolder(temp.path(), names), kErrorSuccess);
    std::sort(names.begin(), names.end());
    // Sorted because the listing order is not fixed; the names "." and ".." must be present.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a"}));
    EXPECT_EQ(listFolder(temp / "missing", names), kErrorFileNotFound);
}

// A taken name gets " (N)" before its extension, as a browser names a
// second download; the file in the way is never replaced.
TEST(FileSystemTest, MoveToFreeNameTakesTheNextFreeNumberedName) {
    TempFolder temp;
    std::filesystem::create_directories(temp / "dir.d");
    // The number goes before the last dot of the file's own name. So "archive.tar.gz" becomes
    // "archive.tar (1).gz", a leading dot as in ".hidden" starts no extension, and the dot in the
    // folder "dir.d" is ignored.
    const std::pair<std::string, std::string> cases[] = {
        {"a.txt", "a (1).txt"},
        {"notes", "notes (1)"},
        {".hidden", ".hidden (1)"},
        {"dir.d/file", "dir.d/file (1)"},
        {"archive.tar.gz", "archive.tar (1).gz"},
    };
    for (const auto& [name, numbered] : cases) {
        SCOPED_TRACE(name);
        // Both files are written again each round, because the previous move used up "incoming".
        writeFile(temp / name, "the user's");
        writeFile(temp / "incoming", "new");
        std::string movedTo;
        EXPECT_EQ(moveToFreeName(temp / "incoming", temp / name, movedTo), kErrorSuccess);
        EXPECT_EQ(movedTo, temp / numbered);
        EXPECT_EQ(quillora::testing::readFile(temp / name), "the user's");
        EXPECT_EQ(quillora::testing::readFile(temp / numbered), "new");
    }
    writeFile(temp / "incoming", "new");
    // Preset so the test can see that a failed move leaves the output untouched.
    std::string movedTo = "unchanged";
    EXPECT_EQ(moveToFreeName(temp / "incoming", temp / "missing/a.txt", movedTo),
              kErrorFileNotFound);
    EXPECT_EQ(movedTo, "unchanged");
    EXPECT_TRUE(std::filesystem::exists(temp / "incoming"));  // kept where it was
}

TEST(FileSystemTest, PathsExistAndAreFoldersAsWindowsSeesThem) {
    // The running test binary gives a path that exists and is a regular file.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const struct {
        std::string path;
        bool exists, folder;
    } cases[] = {
        {"/", true, true},
        {self, true, false},
        {"/nonexistent/path", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(pathExists(c.path), c.exists);
        EXPECT_EQ(isDirectory(c.path), c.folder);
    }
}

}  // namespace
}  // namespace quillora::platform
