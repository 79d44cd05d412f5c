/*
 * Tests FileStore, which maps relative page paths onto files below the data folder's file store.
 * resolvePath joins a relative path to the store root or refuses it. readRange reads an inclusive
 * byte range, where an end of 0 means the end of the file. fileSize reports a 32-bit size. The
 * fixture gives each test a fresh temporary data folder holding the ten-byte file ten.bin. The
 * last test shows that when the root cannot be found, rootPath, fileSize, writeFile and remove all
 * return kBadPath.
 */
#include "browser/local/file_store.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/browser/local/local_hosts.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;
using testing::TempDataFolder;

class FileStoreTest : public ::testing::Test {
  protected:
    FileStoreTest() {
        fs::create_directories(data.fileStore());
        testing::writeFile(data.fileStore() + "/ten.bin", "0123456789");
    }
    TempDataFolder data;
    // Built without a root; the last test shows it takes its folder from XDG_DATA_HOME.
    FileStore store;
};

TEST_F(FileStoreTest, PathsStayBelowTheStore) {
    const std::string root = data.fileStore();
    // The path is appended as it stands. The only changes are that "\" becomes "/" and a slash is
    // added in front when missing, so "" gives root + "/". Repeated slashes and "." segments are
    // kept.
    const std::pair<std::string, std::string> inside[] = {
        {"/a.jpg", root + "/a.jpg"},
        {"/", root + "/"},
        {"", root + "/"},
        {"a.jpg", root + "/a.jpg"},
        {"/etc/passwd", root + "/etc/passwd"},
        {"//etc/passwd", root + "//etc/passwd"},
        {"/a%20b/%2e%2e/x", root + "/a%20b/%2e%2e/x"},  // escapes are names, not dots
        {"/a\\b\\c.jpg", root + "/a/b/c.jpg"},          // "\" separates, as on Windows
        {"\\x", root + "/x"},
        {"/./x/.", root + "/./x/."},
    };
    for (const auto& [relative, full] : inside) {
        SCOPED_TRACE(relative);
        std::string resolved;
        EXPECT_EQ(store.resolvePath(relative, resolved), ErrorCode::kSuccess);
        EXPECT_EQ(resolved, full);
    }
    // Refused: any ".." sequence, even inside a name such as "a..b", an embedded NUL byte, and a
    // path of 301 characters.
    const std::string refused[] = {
        "/../x",
        "/a/../../x",
        "/a..b.jpg",
        "..",
        "/..\\..\\x",
        "\\..\\x",
        std::string("/a\0/../../etc", 13),
        std::string("/x\0y", 4),
        "/" + std::string(300, 'n'),  // beyond the Windows buffer
    };
    for (const auto& relative : refused) {
        SCOPED_TRACE(relative.substr(0, 40));
        // Preset so the test can check that a refused path leaves the output alone.
        std::string resolved = "unchanged";
        EXPECT_EQ(store.resolvePath(relative, resolved), ErrorCode::kBadPath);
        EXPECT_EQ(resolved, "unchanged");
    }
}

TEST_F(FileStoreTest, ReadRangeAcceptsOnlyRangesInsideTheFile) {
    struct Case {
        std::uint32_t start, end;
        ErrorCode code;
        std::string bytes;
    };
    // The end is inclusive and must be below the size. The pair 0-0 reads the whole file, and 9-0
    // reads from 9 to the end, giving "9". Equal nonzero bounds (5-5), an end before the start, an
    // end of 10, or a start of 10 or more are refused.
    const Case cases[] = {
        {0, 0, ErrorCode::kSuccess, "0123456789"},
        {0, 9, ErrorCode::kSuccess, "0123456789"},
        {3, 5, ErrorCode::kSuccess, "345"},
        {9, 0, ErrorCode::kSuccess, "9"},
        {5, 5, ErrorCode::kBadArguments, ""},
        {5, 4, ErrorCode::kBadArguments, ""},
        {0, 10, ErrorCode::kBadArguments, ""},
        {10, 0, ErrorCode::kBadArguments, ""},
        {0xFFFFFFFF, 0, ErrorCode::kBadArguments, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
        // Preset to "x", so a failure must leave it untouched and a success must replace it, not
        // append to it.
        Bytes out{'x'};
        EXPECT_EQ(store.readRange("/ten.bin", out, c.start, c.end), c.code);
        EXPECT_EQ(testing::text(out), c.code == ErrorCode::kSuccess ? c.bytes : "x");
    }
}

TEST_F(FileStoreTest, SizeOfWhatCannotBeOpenedIsAllOnes) {
    fs::create_directories(data.fileStore() + "/folder");
    for (const std::string path : {"/missing", "/folder"}) {
        SCOPED_TRACE(path);
        std::uint32_t size = 0;
        // A missing path and a folder both report success with an all-ones size, but reading them
        // returns kNotFound.
        EXPECT_EQ(store.fileSize(path, size), ErrorCode::kSuccess);
        EXPECT_EQ(size, 0xFFFFFFFFu);
        Bytes out;
        EXPECT_EQ(store.readRange(path, out, 0, 0), ErrorCode::kNotFound);
    }
    std::uint32_t size = 0;
    EXPECT_EQ(store.fileSize("/ten.bin", size), ErrorCode::kSuccess);
    EXPECT_EQ(size, 10u);
}

// A sparse file costs no disk space.
TEST_F(FileStoreTest, FilesOfTwoGigabytesOrMoreAreNotServed) {
    const std::string big = data.fileStore() + "/big.bin";
    testing::writeFile(big, "");
    // A sparse file one byte above kMaxStoredFileSize is refused by both fileSize and readRange;
    // one of exactly that size is accepted and fits the 32-bit size.
    ASSERT_EQ(truncate(big.c_str(), kMaxStoredFileSize + 1), 0);
    std::uint32_t size = 0;
    EXPECT_EQ(store.fileSize("/big.bin", size), ErrorCode::kNotSupported);
    Bytes out;
    EXPECT_EQ(store.readRange("/big.bin", out, 0, 9), ErrorCode::kNotSupported);
    ASSERT_EQ(truncate(big.c_str(), kMaxStoredFileSize), 0);
    EXPECT_EQ(store.fileSize("/big.bin", size), ErrorCode::kSuccess);
    EXPECT_EQ(size, kMaxStoredFileSize);
}

TEST_F(FileStoreTest, UnknownDataFolderFailsEveryOperation) {
    // A 301-character XDG_DATA_HOME, set for this test's scope, leaves no usable root, so every
    // call fails before it touches a file.
    testing::ScopedEnv tooLong("XDG_DATA_HOME", "/" + std::string(300, 'l'));
    std::string root;
    EXPECT_EQ(store.rootPath(root), ErrorCode::kBadPath);
    std::uint32_t size = 0;
    EXPECT_EQ(store.fileSize("/ten.bin", size), ErrorCode::kBadPath);
    EXPECT_EQ(store.writeFile("/new.bin", nullptr, 0), ErrorCode::kBadPath);
    EXPECT_EQ(store.remove("/ten.bin"), ErrorCode::kBadPath);
}

}  // namespace
}  // namespace quillora
