/*
 * Tests RootedFolder, which resolves relative paths only below the folder it was opened on. Every
 * test that loops over the resolution modes runs its checks under each of them. Reading,
 * replacing, creating folders, removing and hard-linking must never reach through a symbolic link
 * to what it points at. The fixture builds a "root" with links into an "outside" folder and
 * compares "outside" with a snapshot after each operation. Forked children with a file-size limit
 * check that a failed or killed replaceFile leaves the old file. Leftover partial files are swept
 * only when no other writer holds the folder's lock shared.
 */
#include "platform/rooted_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "platform/win32_error.h"
#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

namespace fs = std::filesystem;
using quillora::testing::readFile;
using quillora::testing::TempFolder;
using quillora::testing::writeFile;
using Resolution = RootedFolder::Resolution;

// Tests that loop run once per mode, and nameOf labels the mode in the trace.
constexpr Resolution kResolutions[] = {Resolution::Automatic, Resolution::StepByStep};

const char* nameOf(Resolution resolution) {
    return resolution == Resolution::Automatic ? "openat2" : "step by step";
}

// A folder "root" with a file and a folder of its own, and links from inside
// it to a folder "outside" and to the file in it.
class RootedFolderTest : public ::testing::Test {
  protected:
    // The folder link real/inner lies below root/real, so a link sits on the way to outside both
    // at the top and one level down.
    RootedFolderTest() {
        fs::create_directories(temp / "root/real");
        fs::create_directories(temp / "outside/deep");
        writeFile(temp / "root/real/a.txt", "inside");
        writeFile(temp / "outside/secret.txt", "secret");
        writeFile(temp / "outside/deep/more.txt", "more");
        fs::create_directory_symlink(temp / "outside", temp / "root/linkdir");
        fs::create_symlink(temp / "outside/secret.txt", temp / "root/linkfile");
        fs::create_directory_symlink(temp / "outside", temp / "root/real/inner");
    }

    // A failed open is recorded as a test failure, but the folder is still returned so the test
    // goes on.
    RootedFolder open(Resolution resolution) {
        RootedFolder folder;
        EXPECT_EQ(RootedFolder::open(temp / "root", folder, resolution), kErrorSuccess);
        return folder;
    }

    // Every path below "outside", with its content ("folder" for folders).
    std::map<std::string, std::string> outside() const {
        std::map<std::string, std::string> found;
        // Keyed by full path, so a new, removed or changed entry anywhere below outside makes the
        // map differ from an earlier snapshot.
        for (const auto& entry : fs::recursive_directory_iterator(temp / "outside")) {
            found[entry.path().string()] =
                entry.is_directory() ? "folder" : readFile(entry.path().string());
        }
        return found;
    }

    // Reads at most 64 bytes from offset 0. Any open failure becomes "<not opened>", which the
    // cases compare against.
    static std::string read(const RootedFolder& folder, const std::string& relative) {
        FileHandle file;
        if (folder.openForReading(relative, file) != kErrorSuccess) return "<not opened>";
        char buffer[64];
        std::size_t done = 0;
        EXPECT_EQ(file.readAt(0, buffer, sizeof buffer, done), kErrorSuccess);
        return std::string(buffer, done);
    }

    TempFolder temp;
};

TEST_F(RootedFolderTest, PathsResolveBelowTheFolderOnly) {
    struct Case {
        std::string relative;
        std::string content;
    };
    // A leading slash, doubled slashes and "./" are accepted. Any "..", even one that would stay
    // inside root, is refused, and a folder is not opened as a file.
    const Case cases[] = {
        {"real/a.txt", "inside"},
        {"/real//a.txt", "inside"},
        {"./real/./a.txt", "inside"},
        {"real/missing.txt", "<not opened>"},
        {"real", "<not opened>"},  // a folder is no file
        {"real/../real/a.txt", "<not opened>"},
        {"../outside/secret.txt", "<not opened>"},
    };
    for (const Resolution resolution : kResolutions) {
        const RootedFolder folder = open(resolution);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(resolution)) + ": " + c.relative);
            EXPECT_EQ(read(folder, c.relative), c.content);
        }
        FileHandle file;
        // These are the error codes behind "<not opened>": ".." gives kErrorBadPathname, and a
        // folder gives kErrorAccessDenied.
        EXPECT_EQ(folder.openForReading("real/../x", file), kErrorBadPathname);
        EXPECT_EQ(folder.openForReading("real", file), kErrorAccessDenied);
    }
}

// What Windows answers for a missing file: a link named at the end is a
// missing file (a write creates a file in its place, the link goes), a link
// on the way is a missing folder.
Win32Error expected(const std::string& operation, const std::string& path) {
    // A trailing "/" is dropped first, so "linkdir/" counts as naming the link linkdir.
    // "linkdir/secret.txt" passes through a link and gets kErrorPathNotFound.
    const std::string name = path.ends_with('/') ? path.substr(0, path.size() - 1) : path;
    const bool linkNamed = name == "linkfile" || name == "linkdir" || name == "real/inner";
    // "make folders" appends "/sub", so for it a link is always on the way and never at the end.
    if (!linkNamed || operation == "make folders") return kErrorPathNotFound;
    // A write to "linkfile" succeeds by putting a new file where the link was, and a read or
    // remove of "linkdir/" gives kErrorFileNotFound.
    return operation == "write" ? kErrorSuccess : kErrorFileNotFound;
}

// The link itself, a folder through a link, a link deeper down, and each
// with a trailing "/": no operation reaches what a link points at.
TEST_F(RootedFolderTest, LinksAreMissingFilesToEveryOperation) {
    using Operation = std::function<Win32Error(const RootedFolder&, const std::string&)>;
    // Each entry pairs a label for the trace and for expected() with a call that takes the folder
    // and a path.
    const std::pair<const char*, Operation> operations[] = {
        {"read",
         [](const RootedFolder& folder, const std::string& path) {
             FileHandle file;
             return folder.openForReading(path, file);
         }},
        {"write", [](const RootedFolder& folder,
                     const std::string& path) { return folder.replaceFile(path, "new", 3); }},
        {"make folders",
         [](const RootedFolder& folder, const std::string& path) {
             return folder.createFolders(path + "/sub");
         }},
        {"remove",
         [](const RootedFolder& folder, const std::string& path) { return folder.remove(path); }},
        {"link",
         [this](const RootedFolder& folder, const std::string& path) {
             // The link target folder lies inside root, so a link that wrongly succeeded would
             // appear as root/real/linked.txt, which the loop checks never exists.
             RootedFolder into;
             EXPECT_EQ(RootedFolder::open(temp / "root/real", into), kErrorSuccess);
             return folder.linkInto(path, into, "linked.txt");
         }},
    };
    // These are links named at the end, with a trailing "/", and passed through on the way to a
    // file or folder in outside.
    const std::string paths[] = {"linkfile",
                                 "linkfile/",
                                 "linkdir",
                                 "linkdir/",
                                 "linkdir/secret.txt",
                                 "linkdir/deep/more.txt",
                                 "real/inner/",
                                 "real/inner/secret.txt"};
    // The snapshot is taken once, and every operation under both modes must leave outside equal to
    // it.
    const auto before = outside();
    for (const Resolution resolution : kResolutions) {
        const RootedFolder folder = open(resolution);
        for (const auto& [operation, perform] : operations) {
            for (const std::string& path : paths) {
                SCOPED_TRACE(std::string(nameOf(resolution)) + ", " + operation + ": " + path);
                const Win32Error result = perform(folder, path);
                EXPECT_EQ(result, expected(operation, path));
                EXPECT_EQ(outside(), before);
                EXPECT_FALSE(fs::exists(temp / "root/real/linked.txt"));
            }
            // Put the links back where a write replaced them.
            for (const auto& [link, target] :
                 {std::pair{"linkfile", "outside/secret.txt"}, std::pair{"linkdir", "outside"},
                  std::pair{"real/inner", "outside"}}) {
                // A write turned some links into regular files. Only those are replaced with the
                // link again, so the next operation sees the same layout; intact links are
                // skipped.
                if (fs::is_symlink(temp / "root/" + link)) continue;
                fs::remove(temp / "root/" + link);
                fs::create_symlink(temp / target, temp / "root/" + link);
            }
        }
    }
}

// An empty path names the opened folder itself.
TEST_F(RootedFolderTest, RemovingAFolderTakesTheLinksInItButNotWhatTheyPointAt) {
    const auto before = outside();
    const RootedFolder folder = open(Resolution::Automatic);
    EXPECT_EQ(folder.remove("real/"), kErrorSuccess);
    // symlink_status looks at the entry itself, so a link left behind would still count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "root/real")));
    EXPECT_EQ(outside(), before);
    EXPECT_EQ(folder.remove(""), kErrorSuccess);  // the folder itself, with its links
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "root")));
    EXPECT_EQ(outside(), before);
}

TEST_F(RootedFolderTest, LinksOnlyRegularFilesAndNeverReplaces) {
    const RootedFolder store = open(Resolution::Automatic);
    RootedFolder links;
    fs::create_directories(temp / "links");
    ASSERT_EQ(RootedFolder::open(temp / "links", links), kErrorSuccess);
    EXPECT_EQ(store.linkInto("real/a.txt", links, "a.txt"), kErrorSuccess);
    // A hard link shares the file, so its link count goes from 1 to 2.
    EXPECT_EQ(fs::hard_link_count(temp / "root/real/a.txt"), 2u);
    // An existing name is never replaced. The new name must be a single plain name, so ".." and a
    // subfolder both give kErrorBadPathname.
    EXPECT_EQ(store.linkInto("real/a.txt", links, "a.txt"), kErrorAlreadyExists);
    EXPECT_EQ(store.linkInto("real", links, "folder"), kErrorAccessDenied);
    EXPECT_EQ(store.linkInto("real/missing", links, "missing"), kErrorFileNotFound);
    EXPECT_EQ(store.linkInto("real/a.txt", links, "../a.txt"), kErrorBadPathname);
    EXPECT_EQ(store.linkInto("real/a.txt", links, "sub/a.txt"), kErrorBadPathname);
}

TEST_F(RootedFolderTest, CreatesFoldersAndFilesPrivateToTheUser) {
    // With umask 0, folder mode 0700 and file mode 0600 can only come from what RootedFolder asks
    // for.
    const mode_t previous = ::umask(0);  // the modes must not depend on the caller's umask
    const RootedFolder folder = open(Resolution::Automatic);
    EXPECT_EQ(folder.createFolders("new/deeper"), kErrorSuccess);
    EXPECT_EQ(folder.replaceFile("new/deeper/f.bin", "abc", 3), kErrorSuccess);
    ::umask(previous);
    EXPECT_EQ(fs::status(temp / "root/new").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(temp / "root/new/deeper").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(temp / "root/new/deeper/f.bin").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(temp / "root/new/deeper/f.bin"), "abc");
}

// The partial files in a folder, by name.
std::vector<std::string> partialFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (name.starts_with(kPartialFilePrefix)) names.push_back(name);
    }
    return names;
}

// Runs replaceFile in a child whose files may not grow beyond `limit`
// bytes, as a full disk stops a write part of the way; with `killed` the
// kernel ends the child there (SIGXFSZ), as a kill during an upload would.
// The child's exit status.
int writeInAChild(const std::string& root, const std::string& relative, std::size_t size,
                  rlim_t limit, bool killed) {
    // Forking keeps the size limit and the signal setting out of the test process. The child
    // passes replaceFile's Win32Error out as its exit status, or 100 if the folder could not be
    // opened.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
        // The soft and hard limits are equal, so the child cannot raise them.
        const rlimit small{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
        RootedFolder folder;
        if (RootedFolder::open(root, folder) != kErrorSuccess) ::_exit(100);
        const std::string data(size, 'n');
        ::_exit(static_cast<int>(folder.replaceFile(relative, data.data(), data.size())));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST_F(RootedFolderTest, AFailedWriteLeavesTheOldFileAndNothingElse) {
    // Writing 1 MiB against a 4096-byte limit fails part way. The child must exit with a nonzero
    // error, leaving "inside" and no partial file.
    const int status = writeInAChild(temp / "root", "real/a.txt", 1 << 20, 4096, false);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(temp / "root/real/a.txt"), "inside");
    EXPECT_TRUE(partialFiles(temp / "root/real").empty());
}

TEST_F(RootedFolderTest, AWriterKilledHalfWayLeavesTheOldFileAndAPartialThatTheNextWriterRemoves) {
    // The same write, but killed. The partial file stays, holding exactly the 4096 bytes written
    // before the kernel stopped the child.
    const int status = writeInAChild(temp / "root", "real/a.txt", 1 << 20, 4096, true);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(readFile(temp / "root/real/a.txt"), "inside");
    const auto left = partialFiles(temp / "root/real");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(fs::file_size(temp / "root/real/" + left[0]), 4096u);

    const RootedFolder folder = open(Resolution::Automatic);
    // A partial file is treated as missing by read, remove and replace alike.
    EXPECT_EQ(read(folder, "real/" + left[0]), "<not opened>");
    EXPECT_EQ(folder.remove("real/" + left[0]), kErrorFileNotFound);
    EXPECT_EQ(folder.replaceFile("real/" + left[0], "x", 1), kErrorFileNotFound);

    // The next replaceFile in the same folder also removes the dead writer's partial file.
    EXPECT_EQ(folder.replaceFile("real/b.txt", "b", 1), kErrorSuccess);
    EXPECT_TRUE(partialFiles(temp / "root/real").empty());
    EXPECT_EQ(readFile(temp / "root/real/a.txt"), "inside");
    EXPECT_EQ(readFile(temp / "root/real/b.txt"), "b");
}

// While another writer works in the folder (it holds the folder's lock
// shared), its partial file is its own: nobody removes it.
TEST_F(RootedFolderTest, ThePartialFileOfAWriterAtWorkStays) {
    const std::string partial = temp / "root/real/" + std::string(kPartialFilePrefix) + "working";
    writeFile(partial, "half");
    // Taking a shared flock on root/real plays the part of a writer still at work there.
    const int otherWriter = ::open((temp / "root/real").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(otherWriter, 0);
    ASSERT_EQ(::flock(otherWriter, LOCK_SH), 0);
    const RootedFolder folder = open(Resolution::Automatic);
    EXPECT_EQ(folder.replaceFile("real/b.txt", "b", 1), kErrorSuccess);
    // While that lock is held, the partial file stays even though replaceFile succeeded.
    EXPECT_TRUE(fs::exists(partial));
    ::close(otherWriter);  // that writer died
    // Closing the descriptor released the lock, so this write sweeps the partial file.
    EXPECT_EQ(folder.replaceFile("real/b.txt", "c", 1), kErrorSuccess);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(readFile(temp / "root/real/b.txt"), "c");
}

// The sweep of a whole tree: partial files of dead writers go in every
// folder, a live writer's stays, and nothing is followed through a link.
TEST_F(RootedFolderTest, RemovingLeftoversSweepsEveryFolderButNoLinkOrLiveWriter) {
    const std::string prefix(kPartialFilePrefix);
    fs::create_directories(temp / "root/real/deeper");
    fs::create_directories(temp / "root/busy");
    // The gone files are partial files at three depths below root. The kept ones are a partial
    // file in a locked folder, one in outside reachable only through links, and an ordinary file.
    const std::string gone[] = {temp / "root/" + prefix + "top", temp / "root/real/" + prefix + "a",
                                temp / "root/real/deeper/" + prefix + "b"};
    const std::string kept[] = {temp / "root/busy/" + prefix + "working",
                                temp / "outside/" + prefix + "not-ours", temp / "root/real/a.txt"};
    for (const auto& path : gone) writeFile(path, "half");
    for (const auto& path : kept) writeFile(path, "keep");
    const int busy = ::open((temp / "root/busy").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_SH), 0);
    // The temporary folder returned by open is discarded once it has swept.
    open(Resolution::Automatic).removeLeftovers();
    ::close(busy);
    for (const auto& path : gone) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(fs::exists(path));
    }
    for (const auto& path : kept) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(fs::exists(path));
    }
}

}  // namespace
}  // namespace quillora::platform
