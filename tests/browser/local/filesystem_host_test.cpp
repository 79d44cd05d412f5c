#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/browser/local/local_hosts.h"
#include "tests/support/small_disk.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;
using testing::header;
using testing::text;

class FilesystemHostTest : public ::testing::Test {
  protected:
    FilesystemHostTest() {
        fs::create_directories(root + "/folder");
        // The letters a to z repeat, so any slice of the file is distinct enough to check offsets
        // against.
        for (int i = 0; i < 1000; ++i) thousand += static_cast<char>('a' + i % 26);
        testing::writeFile(root + "/a.jpg", thousand);
        // Sits beside a.jpg under a name that differs only in case, which is possible on a
        // case-sensitive file system.
        testing::writeFile(root + "/a.JPG", "upper");
        testing::writeFile(root + "/notes.json", "{}");
        testing::writeFile(root + "/README", "read me");
        testing::writeFile(root + "/empty.bin", "");
    }

    runtime::DriverReply fetch(const std::string& method, const std::string& path,
                               const runtime::HeaderMap& headers = {},
                               const std::string& body = {}) {
        // Every test path is appended to the filesystem host, so paths must start with "/".
        return hosts.fetch(method, "http://filesystem" + path, headers, body);
    }

    testing::TempDataFolder data;
    const std::string root = data.fileStore();
    std::string thousand;
    testing::LocalHosts hosts{{}};
};

TEST_F(FilesystemHostTest, WholeFilesWithTheirTypeByExtension) {
    const std::tuple<std::string, std::string, std::string, std::string> cases[] = {
        {"GET", "/a.jpg", "image/jpeg", thousand},
        {"HEAD", "/a.jpg", "image/jpeg", ""},      // the headers only
        {"GET", "/a.JPG", "text/plain", "upper"},  // extensions are case-sensitive
        {"GET", "/notes.json", "application.json", "{}"},
        {"GET", "/README", "text/plain", "read me"},
    };
    for (const auto& [method, path, mimeType, body] : cases) {
        SCOPED_TRACE(method + " " + path);
        const auto reply = fetch(method, path);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.mimeType, mimeType);
        EXPECT_EQ(text(reply.body), body);
        // The announced length equals the body sent, so it is 0 for HEAD.
        EXPECT_EQ(reply.announcedLength, static_cast<std::int64_t>(body.size()));
        // Whole-file answers carry no Content-Range; only ranged requests do.
        EXPECT_EQ(header(reply.headers, "Content-Range"), "(absent)");
        EXPECT_EQ(header(reply.headers, "Access-Control-Allow-Origin"), "*");
    }
}

TEST_F(FilesystemHostTest, OneByteRangeIsAnsweredPartially) {
    const std::tuple<std::string, std::string, std::size_t, std::size_t> cases[] = {
        {"bytes=0-499", "bytes 0-499/1000", 0, 500},
        {"bytes=100-", "bytes 100-999/1000", 100, 900},
        {"bytes=-300", "bytes 700-999/1000", 700, 300},
        {"bytes=0-0", "bytes 0-999/1000", 0, 1000},  // an end of 0 means the end of the file
        {"bytes=999-", "bytes 999-999/1000", 999, 1},
    };
    for (const auto& [range, contentRange, offset, length] : cases) {
        SCOPED_TRACE(range);
        const auto reply = fetch("GET", "/a.jpg", {{"Range", range}});
        EXPECT_EQ(reply.status, 206);
        EXPECT_EQ(reply.mimeType, "image/jpeg");
        EXPECT_EQ(text(reply.body), thousand.substr(offset, length));
        EXPECT_EQ(header(reply.headers, "Content-Range"), contentRange);
        // Content-Length gives the slice's size, not the file's 1000.
        EXPECT_EQ(header(reply.headers, "Content-Length"), std::to_string(length));
        EXPECT_EQ(header(reply.headers, "Accept-Ranges"), "bytes");
    }
    // Only the exact name "Range" counts, and only its first value.
    const auto lower = fetch("GET", "/a.jpg", {{"range", "bytes=0-1"}});
    EXPECT_EQ(lower.status, 200);
    EXPECT_EQ(lower.body.size(), 1000u);
    // Only the first Range value is used, so the malformed second one is ignored and the answer is
    // 206.
    const auto twice = fetch("GET", "/a.jpg", {{"Range", "bytes=0-1"}, {"Range", "bytes=abc"}});
    EXPECT_EQ(twice.status, 206);
}

TEST_F(FilesystemHostTest, FailuresAnswerTheirStatusWithAnEmptyPlainBody) {
    const std::tuple<std::string, std::string, std::string, int> cases[] = {
        {"GET", "/a.jpg", "bytes=5-5", 400},
        {"GET", "/a.jpg", "bytes=0-1000", 400},
        {"GET", "/a.jpg", "bytes=1000-", 400},
        {"GET", "/a.jpg", "bytes=-0", 400},
        {"GET", "/a.jpg", "bytes=-1200", 400},
        {"GET", "/a.jpg", "bytes=0-1,5-6", 400},
        {"GET", "/a.jpg", "bytes=abc", 400},
        {"GET", "/a.jpg", "bytes=0-99999999999", 400},
        {"GET", "/empty.bin", "", 400},  // a start of 0 is not inside an empty file
        {"GET", "/missing.jpg", "", 404},
        {"GET", "/folder", "", 404},
        {"HEAD", "/missing.jpg", "", 404},
        {"GET", "/../x", "", 500},
        {"GET", "/a..b.jpg", "", 500},
        {"GET", "/folder/..", "", 500},
        {"PUT", "/x", "", 501},  // announced by the pre-flight, served by nobody
        {"get", "/a.jpg", "", 501},
        {"PATCH", "/a.jpg", "", 501},
    };
    for (const auto& [method, path, range, status] : cases) {
        SCOPED_TRACE(method + " " + path + " " + range);
        runtime::HeaderMap headers;
        if (!range.empty()) headers.emplace_back("Range", range);
        const auto reply = fetch(method, path, headers);
        EXPECT_EQ(reply.status, status);
        // Failures use the same fixed status text as successes and an empty text/plain body, with
        // the CORS header, so the page can read them.
        EXPECT_EQ(reply.statusText, "Empty");
        EXPECT_EQ(reply.mimeType, "text/plain");
        EXPECT_TRUE(reply.body.empty());
        EXPECT_EQ(header(reply.headers, "Access-Control-Allow-Origin"), "*");
    }
}

TEST_F(FilesystemHostTest, PreflightForEveryPath) {
    // The path is not checked here: even one that GET would answer with 500 gets a 204 pre-flight.
    for (const std::string path : {"/anything", "/../etc/passwd", "/"}) {
        SCOPED_TRACE(path);
        const auto reply = fetch("OPTIONS", path);
        EXPECT_EQ(reply.status, 204);
        EXPECT_TRUE(reply.body.empty());
        EXPECT_EQ(header(reply.headers, "Access-Control-Allow-Methods"), "GET,PUT,POST,DELETE");
        EXPECT_EQ(header(reply.headers, "Access-Control-Allow-Headers"), "accept, content-type");
        EXPECT_EQ(header(reply.headers, "Access-Control-Max-Age"), "5");
    }
}

TEST_F(FilesystemHostTest, PostCreatesFoldersAndReplacesFiles) {
    // Missing parent folders are created on the way down.
    EXPECT_EQ(fetch("POST", "/new/dir/file.bin", {}, "abc").status, 200);
    EXPECT_EQ(testing::readFile(root + "/new/dir/file.bin"), "abc");
    // A POST without a body replaces the file with an empty one rather than leaving the old
    // contents.
    EXPECT_EQ(fetch("POST", "/new/dir/file.bin").status, 200);
    EXPECT_TRUE(fs::exists(root + "/new/dir/file.bin"));
    EXPECT_EQ(fs::file_size(root + "/new/dir/file.bin"), 0u);
    // A page's "\" is a folder separator, as on Windows.
    EXPECT_EQ(fetch("POST", "/w\\x.bin", {}, "w").status, 200);
    EXPECT_EQ(testing::readFile(root + "/w/x.bin"), "w");
    // Read back through the host.
    EXPECT_EQ(text(fetch("GET", "/w/x.bin").body), "w");
}

TEST_F(FilesystemHostTest, PostFailuresAnswerErrorsAndWriteNothingOutside) {
    const std::string outside = data.temp() / "outside.bin";
    // The literal climb is refused with 500, while the percent-escaped one is stored under that
    // literal folder name; either way nothing lands outside.
    EXPECT_EQ(fetch("POST", "/../../outside.bin", {}, "x").status, 500);
    EXPECT_EQ(fetch("POST", "/%2e%2e/%2e%2e/outside.bin", {}, "x").status, 200);
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(root + "/%2e%2e/%2e%2e/outside.bin"));   // a name, not a climb
    EXPECT_EQ(fetch("POST", "/a.jpg/below", {}, "x").status, 500);  // cannot be opened: 10
    // A folder cannot be written as a file.
    EXPECT_EQ(fetch("POST", "/folder", {}, "x").status, 500);
}

// An upload that fills the disk half-way is refused and leaves the stored
// file as it was, and no part of the upload behind.
TEST_F(FilesystemHostTest, FullDiskAnswersInsufficientStorageAndKeepsTheStoredFile) {
    fs::create_directories(root + "/art");
    // Mounts a 64 KiB tmpfs on the art folder; the test is skipped where mounting is not possible.
    const testing::SmallDisk disk(root + "/art", 64 * 1024);
    if (!disk.active()) GTEST_SKIP() << "no tmpfs can be mounted here";
    testing::writeFile(root + "/art/a.jpg", thousand);
    // A 256 KiB upload cannot fit, so the answer is 507.
    EXPECT_EQ(fetch("POST", "/art/a.jpg", {}, std::string(256 * 1024, 'n')).status, 507);
    const auto read = fetch("GET", "/art/a.jpg");
    EXPECT_EQ(read.status, 200);
    EXPECT_EQ(text(read.body), thousand);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root + "/art")) {
        names.push_back(entry.path().filename());
    }
    // Only a.jpg remains, so no partial upload or temporary file is left in the folder.
    EXPECT_EQ(names, std::vector<std::string>{"a.jpg"});
}

// With links to a folder and a file outside the store, no request reads,
// writes, lists or deletes anything outside: a link is a missing file.
TEST_F(FilesystemHostTest, LinksInTheStoreLeadNowhere) {
    const std::string outside = data.temp() / "outside";
    fs::create_directories(outside + "/deep");
    testing::writeFile(outside + "/secret.txt", "secret");
    testing::writeFile(outside + "/deep/more.txt", "more");
    // One link points at a folder outside the store, and one inside a real folder points at a file
    // outside it.
    fs::create_directory_symlink(outside, root + "/linkdir");
    fs::create_symlink(outside + "/secret.txt", root + "/folder/linkfile.txt");
    const std::tuple<std::string, std::string, int> cases[] = {
        {"DELETE", "/linkdir/", 404},
        {"DELETE", "/linkdir/deep", 404},
        {"DELETE", "/linkdir/secret.txt", 404},
        {"DELETE", "/folder/linkfile.txt", 404},
        {"GET", "/linkdir/secret.txt", 404},
        {"GET", "/folder/linkfile.txt", 404},
        {"GET", "/linkdir/deep/more.txt", 404},
        {"POST", "/linkdir/new.txt", 500},
        {"POST", "/linkdir/deep/more.txt", 500},
    };
    for (const auto& [method, path, status] : cases) {
        SCOPED_TRACE(method + " " + path);
        EXPECT_EQ(fetch(method, path, {}, method == "POST" ? "written" : "").status, status);
        // Checked after every case, so the first request that reached outside would show at once.
        EXPECT_EQ(testing::readFile(outside + "/secret.txt"), "secret");
        EXPECT_EQ(testing::readFile(outside + "/deep/more.txt"), "more");
        EXPECT_FALSE(fs::exists(outside + "/new.txt"));
    }
    // The link itself also survives its own refused DELETE.
    EXPECT_TRUE(fs::is_symlink(root + "/linkdir"));
    // Deleting the folder that holds a link takes the link, not its target.
    EXPECT_EQ(fetch("DELETE", "/folder").status, 204);
    EXPECT_EQ(testing::readFile(outside + "/secret.txt"), "secret");
}

// sysfs announces 4096 bytes for files that hold only a few: the store must
// send no byte it did not read. The store's own folder may be reached
// through a link (links below it are missing files).
TEST_F(FilesystemHostTest, FileShorterThanItsSizeIsNotSentPadded) {
    const std::string source = "/sys/devices/system/cpu/online";
    struct stat info {};
    if (stat(source.c_str(), &info) != 0 || info.st_size != 4096) {
        GTEST_SKIP() << source << " does not announce 4096 bytes here";
    }
    fs::remove_all(root);
    // Replaces the store with a link to the sysfs cpu folder, so the store's root is reached
    // through a link.
    fs::create_directory_symlink("/sys/devices/system/cpu", root);
    // A whole read would need 4096 bytes; the file gives fewer, so the host answers 500 rather
    // than padding.
    EXPECT_EQ(fetch("GET", "/online").status, 500);
    // A range ending inside the announced 4096 bytes but past the real data fails the same way.
    EXPECT_EQ(fetch("GET", "/online", {{"Range", "bytes=0-2000"}}).status, 500);
    const auto head = fetch("GET", "/online", {{"Range", "bytes=0-1"}});
    EXPECT_EQ(head.status, 206);
    // A range inside the real data is served: two bytes.
    EXPECT_EQ(head.body.size(), 2u);
}

TEST_F(FilesystemHostTest, DeleteRemovesFilesAndFoldersAndFailsForMissingOnes) {
    testing::writeFile(root + "/folder/inside.jpg", "x");
    const std::tuple<std::string, int, std::string> cases[] = {
        {"/folder", 204, root + "/folder"},
        {"/a.jpg", 204, root + "/a.jpg"},
        {"/missing.jpg", 404, ""},
        {"/../outside", 500, ""},
    };
    for (const auto& [path, status, gone] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(fetch("DELETE", path).status, status);
        if (!gone.empty()) {
            EXPECT_FALSE(fs::exists(gone));
        }
    }
    EXPECT_TRUE(fs::exists(root + "/README"));
    // "/" deletes the store folder itself, but the temporary folder above it remains.
    EXPECT_EQ(fetch("DELETE", "/").status, 204);
    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(fs::exists(data.temp().path()));
}

TEST_F(FilesystemHostTest, BodyReachesTheRuntimeInChunks) {
    testing::writeFile(root + "/ten-thousand.bin", std::string(10000, 'z'));
    // The second argument caps each read at 4096 bytes: 10000 bytes arrive as 4096 + 4096 + 1808.
    testing::LocalHosts smallReads({}, 4096);
    const auto reply = smallReads.fetch("GET", "http://filesystem/ten-thousand.bin");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.readSizes, (std::vector<int>{4096, 4096, 1808}));
    EXPECT_EQ(reply.readCalls, 4);  // the last one answers false
    EXPECT_EQ(reply.body.size(), 10000u);
}

}  // namespace
}  // namespace quillora
