// Machine-wide locks for tests whose programs look for each other across the
// whole machine (a second configurator or assistant refuses to start): two
// test runs at once (two checkouts) must not run such tests side by side.
// CTest's resource locks cover one run; these file locks cover all of them.
//
// Linked into the test programs that hold locks. QUILLORA_TEST_LOCKS names
// the lock files, separated by ':'; they are taken in name order (so two
// tests never wait for each other in a circle) when the tests start, not when
// CTest lists them, and are never inherited by the programs a test starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

class TestLocks : public ::testing::Environment {
  public:
    void SetUp() override {
        const char* names = std::getenv("QUILLORA_TEST_LOCKS");
        if (names == nullptr) return;
        std::vector<std::string> files;
        std::istringstream list(names);
        for (std::string file; std::getline(list, file, ':');) {
            if (!file.empty()) files.push_back(file);
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            ASSERT_GE(fd, 0) << "cannot open the test lock " << file;
            while (::flock(fd, LOCK_EX) != 0) {
                ASSERT_EQ(errno, EINTR) << "cannot take the test lock " << file;
            }
            held_.push_back(fd);
        }
    }
    void TearDown() override {
        for (const int fd : held_) ::close(fd);
        held_.clear();
    }

  private:
    std::vector<int> held_;
};

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new TestLocks);

}  // namespace
