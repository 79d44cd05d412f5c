/*
 * Checks the file helpers against a real temporary folder: folder creation, the path-length limit,
 * deletion, the existence test, renaming without replacing, and listing. Each FilesTest gets a
 * fresh TempFolder, so its cases start from an empty folder and leave nothing behind. Expected
 * results are ErrorCode values, which show how each file-system failure is reported.
 */
#include "common/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::writeFile;

class FilesTest : public ::testing::Test {
  protected:
    TempFolder temp;
};

TEST_F(FilesTest, CreateDirectoriesMakesEveryMissingLevel) {
    fs::create_directory(temp / "a");
    // Each path is created in turn, so later cases also show that folders which already exist,
    // like "a" and "a/b", are accepted.
    const std::string cases[] = {
        "a",        // exists already
        "a/b/c",    // two new levels below an existing one
        "x/y/z/",   // a trailing separator is the same folder
        "a\\b\\d",  // backslashes separate too (seen as one name here)
    };
    for (const auto& relative : cases) {
        SCOPED_TRACE(relative);
        EXPECT_EQ(createDirectories(temp / relative), ErrorCode::kSuccess);
    }
    EXPECT_TRUE(fs::is_directory(temp / "a/b/c"));
    EXPECT_TRUE(fs::is_directory(temp / "x/y/z"));
}

// "a/file" is an ordinary file, so nothing can be created below it; the call fails with kNotFound
// and creates none of the missing levels.
TEST_F(FilesTest, CreateDirectoriesStopsBelowAFileWithTheDeeperPrefixsError) {
    fs::create_directory(temp / "a");
    writeFile(temp / "a/file", "x");
    EXPECT_EQ(createDirectories(temp / "a/file/sub/deeper"), ErrorCode::kNotFound);
    EXPECT_FALSE(fs::exists(temp / "a/file/sub"));
}

// sysfs refuses new folders to everyone, root included.
TEST_F(FilesTest, CreateDirectoriesReportsAccessDenied) {
    EXPECT_EQ(createDirectories("/sys/quillora-denied/sub"), ErrorCode::kAccessDenied);
}

TEST_F(FilesTest, PathsBeyondTheWindowsBufferAreRefusedNotCut) {
    // 259 units fit with the terminator; 260 do not.
    const std::string base = temp.path() + "/";
    // The filler brings the full path to exactly 259 characters, whatever length the temp folder
    // has.
    const std::string fits = base + std::string(259 - base.size(), 'f');
    const std::string tooLong = fits + "g";
    EXPECT_TRUE(fitsPathBuffer(fits));
    EXPECT_FALSE(fitsPathBuffer(tooLong));
    // The too-long path is refused before anything is touched, so not even a shortened prefix of
    // it is created.
    EXPECT_EQ(createDirectories(tooLong), ErrorCode::kBadPath);
    EXPECT_FALSE(fs::exists(tooLong));
    EXPECT_FALSE(fs::exists(fits));  // not even the cut-down form
    EXPECT_EQ(deleteFile(tooLong), ErrorCode::kBadPath);
    EXPECT_EQ(deleteTree(tooLong + "h"), ErrorCode::kBadPath);  // one unit more for the tree
    EXPECT_EQ(createDirectories(fits), ErrorCode::kSuccess);
    // Units, not bytes: 2-byte characters count once.
    EXPECT_TRUE(fitsPathBuffer(std::string(259 * 2 / 2, 'x')));
    // 259 copies of a two-byte UTF-8 character make 518 bytes but only 259 UTF-16 units, so the
    // path still fits.
    EXPECT_TRUE(fitsPathBuffer([] {
        std::string s;
        for (int i = 0; i < 259; ++i) s += "\xC3\xA9";
        return s;
    }()));
}

// The tree holds nested folders, a dot file and a symlink to a file outside the tree, so deletion
// must reach hidden entries and must remove links without following them.
TEST_F(FilesTest, DeleteTreeRemovesAFolderWithEverythingInIt) {
    fs::create_directories(temp / "tree/sub/deeper");
    writeFile(temp / "tree/a.jpg", "x");
    writeFile(temp / "tree/sub/.hidden", "x");
    writeFile(temp / "outside", "keep");
    fs::create_symlink(temp / "outside", temp / "tree/sub/link");
    EXPECT_EQ(deleteTree(temp / "tree"), ErrorCode::kSuccess);
    EXPECT_FALSE(fs::exists(temp / "tree"));
    EXPECT_TRUE(fs::exists(temp / "outside"));  // the link went, not its target
}

TEST_F(FilesTest, DeleteTreeAndDeleteFileResults) {
    writeFile(temp / "file", "x");
    fs::create_directory(temp / "folder");
    EXPECT_EQ(deleteTree(temp / "missing"), ErrorCode::kNotFound);
    EXPECT_EQ(deleteFile(temp / "missing"), ErrorCode::kNotFound);
    // A folder is not a file: deleteFile refuses it with kAccessDenied, and deleteTree removes it.
    EXPECT_EQ(deleteFile(temp / "folder"), ErrorCode::kAccessDenied);
    EXPECT_EQ(deleteFile(temp / "file"), ErrorCode::kSuccess);
    EXPECT_FALSE(fs::exists(temp / "file"));
    EXPECT_EQ(deleteTree(temp / "folder"), ErrorCode::kSuccess);
}

TEST_F(FilesTest, FileExistsOnlyForReadableFiles) {
    writeFile(temp / "file", "x");
    fs::create_directory(temp / "folder");
    EXPECT_TRUE(fileExists(temp / "file"));
    EXPECT_FALSE(fileExists(temp / "folder"));
    EXPECT_FALSE(fileExists(temp / "missing"));
    // Root can read a file whatever its permissions, so the unreadable case runs only as another
    // user.
    if (geteuid() != 0) {
        fs::permissions(temp / "file", fs::perms::none);
        EXPECT_FALSE(fileExists(temp / "file"));
    }
}

// Renaming onto an existing file fails with kFailure and keeps the target's contents. Once "a" has
// been moved away, renaming it again fails as well.
TEST_F(FilesTest, RenameFileMovesButNeverReplaces) {
    writeFile(temp / "a", "first");
    writeFile(temp / "b", "second");
    EXPECT_EQ(renameFile(temp / "a", temp / "b"), ErrorCode::kFailure);
    EXPECT_EQ(testing::readFile(temp / "b"), "second");
    EXPECT_EQ(renameFile(temp / "a", temp / "c"), ErrorCode::kSuccess);
    EXPECT_EQ(testing::readFile(temp / "c"), "first");
    EXPECT_EQ(renameFile(temp / "a", temp / "d"), ErrorCode::kFailure);  // gone now
}

TEST_F(FilesTest, RenameFileCrossesFileSystems) {
    struct stat tempInfo {
    }, shmInfo{};
    // The test needs /dev/shm to be on a different device from the temp folder, so that the move
    // cannot be a plain same-file-system rename; otherwise it is skipped.
    if (stat("/dev/shm", &shmInfo) != 0 || stat(temp.path().c_str(), &tempInfo) != 0 ||
        shmInfo.st_dev == tempInfo.st_dev) {
        GTEST_SKIP() << "no second file system to move to";
    }
    // The process id keeps parallel test runs from sharing the target, which lies outside
    // TempFolder and is removed by hand at the end.
    const std::string target = "/dev/shm/quillora-rename-" + std::to_string(getpid());
    writeFile(temp / "a", "moved");
    EXPECT_EQ(renameFile(temp / "a", target), ErrorCode::kSuccess);
    EXPECT_EQ(testing::readFile(target), "moved");
    EXPECT_FALSE(fs::exists(temp / "a"));
    fs::remove(target);
}

// listDirectory appends to the vector instead of replacing it, and leaves out every name that
// begins with a dot.
TEST_F(FilesTest, ListDirectorySkipsDotNamesAndAppends) {
    writeFile(temp / "picture.jpg", "x");
    writeFile(temp / ".hidden", "x");
    fs::create_directory(temp / "sub");
    std::vector<std::string> names = {"earlier"};
    EXPECT_EQ(listDirectory(temp.path(), names), ErrorCode::kSuccess);
    // The listing order is not defined, so only the appended names are sorted, and the first entry
    // is still the one already there.
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"earlier", "picture.jpg", "sub"}));

    std::vector<std::string> none;
    // A missing folder gives kFailure and appends nothing.
    EXPECT_EQ(listDirectory(temp / "missing", none), ErrorCode::kFailure);
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace quillora
