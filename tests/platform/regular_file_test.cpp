// What RegularFile opens and reads, and what it refuses without waiting
// on it: each kind of thing that can stand at a name, reached directly and
// through a link, with a link at the end followed or refused.
#include "platform/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

using testing::TempFolder;

// Each test gets a fresh temporary folder holding one entry of every kind the cases need, plus a
// link to each.
class RegularFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // "twelve bytes" is exactly 12 bytes, which the limit cases depend on: a limit of 12 reads
        // it, 11 refuses it.
        std::ofstream(temp_ / "file") << "twelve bytes";
        // Opening a FIFO for reading with no writer would block, so refusing it shows that open
        // checks the kind of entry without waiting on it.
        ASSERT_EQ(::mkfifo((temp_ / "fifo").c_str(), 0600), 0);
        ASSERT_EQ(::mkdir((temp_ / "folder").c_str(), 0700), 0);
        // The links hold absolute targets, so following one reaches the same entry as naming the
        // target directly.
        for (const char* target : {"file", "fifo", "folder"}) {
            const std::string name = std::string("link-to-") + target;
            ASSERT_EQ(::symlink((temp_ / target).c_str(), (temp_ / name).c_str()), 0);
        }
    }

    TempFolder temp_;
};

TEST_F(RegularFileTest, OpensOnlyARegularFileAndNeverWaitsOnWhatIsNot) {
    struct Case {
        std::string path;
        FinalLink link;
        FileRefusal refusal;
        int systemError;
    };
    // With FinalLink::Refuse, a link at the end gives SystemError with ELOOP, whether it points at
    // a file or a folder. Passing through a regular file as if it were a folder gives ENOTDIR, and
    // /dev/zero, a character device, is NotRegular.
    const Case cases[] = {
        {temp_ / "file", FinalLink::Follow, FileRefusal::None, 0},
        {temp_ / "file", FinalLink::Refuse, FileRefusal::None, 0},
        {temp_ / "link-to-file", FinalLink::Follow, FileRefusal::None, 0},
        {temp_ / "link-to-file", FinalLink::Refuse, FileRefusal::SystemError, ELOOP},
        {temp_ / "fifo", FinalLink::Follow, FileRefusal::NotRegular, 0},
        {temp_ / "link-to-fifo", FinalLink::Follow, FileRefusal::NotRegular, 0},
        {"/dev/zero", FinalLink::Follow, FileRefusal::NotRegular, 0},
        {temp_ / "folder", FinalLink::Follow, FileRefusal::Folder, 0},
        {temp_ / "link-to-folder", FinalLink::Follow, FileRefusal::Folder, 0},
        {temp_ / "link-to-folder", FinalLink::Refuse, FileRefusal::SystemError, ELOOP},
        {temp_ / "missing", FinalLink::Follow, FileRefusal::SystemError, ENOENT},
        {temp_ / "file/below", FinalLink::Follow, FileRefusal::SystemError, ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.link == FinalLink::Refuse ? ", link refused" : ""));
        const RegularFile file = RegularFile::open(c.path, c.link);
        // A file counts as open exactly when nothing refused it, and systemError stays 0 unless
        // the refusal is SystemError.
        EXPECT_EQ(file.isOpen(), c.refusal == FileRefusal::None);
        EXPECT_EQ(file.refusal(), c.refusal);
        EXPECT_EQ(file.systemError(), c.systemError);
    }
}

TEST_F(RegularFileTest, ReadsUpToItsLimitAndNoFurther) {
    struct Case {
        std::size_t limit;
        bool read;
    };
    // Limits of 12 and 64 are at or above the 12-byte size and read it, while 11 and 0 are below
    // it and refuse with TooLarge.
    for (const Case c : {Case{12, true}, Case{64, true}, Case{11, false}, Case{0, false}}) {
        SCOPED_TRACE(c.limit);
        RegularFile file = RegularFile::open(temp_ / "file", FinalLink::Follow);
        std::string text = "left alone";
        EXPECT_EQ(file.readAll(text, c.limit), c.read);
        // On refusal the output keeps its earlier content, so a caller never sees part of a file.
        EXPECT_EQ(text, c.read ? "twelve bytes" : "left alone");
        EXPECT_EQ(file.refusal(), c.read ? FileRefusal::None : FileRefusal::TooLarge);
    }
}

// A file that grows after it was opened is still held to the limit.
TEST_F(RegularFileTest, AFileThatGrowsWhileOpenIsHeldToTheLimit) {
    RegularFile file = RegularFile::open(temp_ / "file", FinalLink::Follow);
    // Appending 16 bytes makes the file 28 bytes, above the limit of 20, though it held only 12
    // when it was opened.
    std::ofstream(temp_ / "file", std::ios::app) << " and twelve more";
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(file.readAll(bytes, 20));
    EXPECT_EQ(file.refusal(), FileRefusal::TooLarge);
    // The vector stays empty after the refusal.
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace quillora::platform
