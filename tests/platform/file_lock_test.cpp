/*
 * Tests FileLock. tryAcquire takes the lock on a path, or answers kErrorAlreadyExists while
 * another FileLock holds it. isFileLockHeld asks without taking it. A lock ends when its holder is
 * destroyed or overwritten, but its file stays. Another process checks it with the flock tool, so
 * the lock must be one that flock sees.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include "platform/win32_error.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

using testing::TempFolder;

class FileLockTest : public ::testing::Test {
  protected:
    TempFolder temp_;
    // Built after temp_ because members are initialised in declaration order; each test gets a
    // fresh folder with this path not yet created.
    std::string path_ = temp_ / "program.lock";
};

TEST_F(FileLockTest, OneHolderAtATimeUntilItGoes) {
    EXPECT_FALSE(isFileLockHeld(path_));  // no file yet
    {
        FileLock first;
        ASSERT_EQ(FileLock::tryAcquire(path_, first), kErrorSuccess);
        EXPECT_TRUE(first.held());
        EXPECT_TRUE(isFileLockHeld(path_));

        FileLock second;
        // A second holder in the same process is refused too, so the lock is not shared between
        // objects.
        EXPECT_EQ(FileLock::tryAcquire(path_, second), kErrorAlreadyExists);
        EXPECT_FALSE(second.held());

        // Moved, it is still held, and only once.
        FileLock moved = std::move(first);
        EXPECT_TRUE(moved.held());
        EXPECT_TRUE(isFileLockHeld(path_));
    }
    // Leaving the scope destroyed both moved and the emptied first; the lock went with them, but
    // the file remains.
    EXPECT_FALSE(isFileLockHeld(path_));  // the file stays, the lock went
    FileLock again;
    EXPECT_EQ(FileLock::tryAcquire(path_, again), kErrorSuccess);
}

// Asking leaves the lock free for whoever comes next.
TEST_F(FileLockTest, AskingTakesNothing) {
    FileLock lock;
    ASSERT_EQ(FileLock::tryAcquire(path_, lock), kErrorSuccess);
    // Assigning an empty FileLock releases the lock the old one held.
    lock = FileLock();
    EXPECT_FALSE(isFileLockHeld(path_));
    // Asked twice, because if the first query took the lock and kept it, the second would report
    // it held.
    EXPECT_FALSE(isFileLockHeld(path_));
    EXPECT_EQ(FileLock::tryAcquire(path_, lock), kErrorSuccess);
}

// Another process sees the lock.
TEST_F(FileLockTest, OtherProcessesSeeIt) {
    FileLock lock;
    ASSERT_EQ(FileLock::tryAcquire(path_, lock), kErrorSuccess);
    // With --nonblock, flock exits 1 when it cannot take the lock at once, so 1 shows this
    // process's lock is seen from outside.
    EXPECT_EQ(testing::runChild("/usr/bin/flock", {"--nonblock", path_, "true"}).exitCode, 1);
    lock = FileLock();
    EXPECT_EQ(testing::runChild("/usr/bin/flock", {"--nonblock", path_, "true"}).exitCode, 0);
}

TEST_F(FileLockTest, AMissingFolderIsReported) {
    FileLock lock;
    // A missing parent folder gives kErrorFileNotFound rather than an attempt to create the
    // folder.
    EXPECT_EQ(FileLock::tryAcquire(temp_ / "missing/program.lock", lock), kErrorFileNotFound);
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(isFileLockHeld(temp_ / "missing/program.lock"));
}

}  // namespace
}  // namespace quillora::platform
