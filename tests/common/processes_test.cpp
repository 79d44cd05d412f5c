#include "common/processes.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace quillora {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

// A running process with an executable name of our choosing: a copy of sleep,
// run as another user when `user` is given (which needs root).
class NamedProcess {
public:
  NamedProcess(const TempFolder& folder, const std::string& name, std::optional<uid_t> user = {}) {
      const std::string path = folder / name;
      std::filesystem::copy_file("/bin/sleep", path);
      char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("30"), nullptr};
      if (!user) {
          if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
      } else {
          ::chmod(folder.path().c_str(), 0755);
          pid_ = fork();
          if (pid_ == 0) {
              if (setgid(*user) == 0 && setuid(*user) == 0) execv(path.c_str(), argv);
              _exit(127);
          }
      }
      // The exe link appears once the child has exec'd.
      for (int i = 0; i < 200 && !execDone(path); ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
  }
    ~NamedProcess() { stop(); }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    pid_t pid() const { return pid_; }

private:
    bool execDone(const std::string& path) const {
        std::error_code ignored;
        return std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/exe", ignored) == path;
    }
    pid_t pid_ = -1;
};

TEST(ProcessesTest, FindsAnotherProcessByExecutableNameIgnoringCase) {
    TempFolder temp;
    const std::string name = "QuilloraProbe" + std::to_string(getpid());
    NamedProcess process(temp, name);
    ASSERT_GT(process.pid(), 0);
    std::string upper = name;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(findProcessByName(name), process.pid());
    EXPECT_EQ(findProcessByName(upper), process.pid());
    EXPECT_EQ(findProcessByName(name + ".exe"), -1);
    process.stop();
    EXPECT_EQ(findProcessByName(name), -1);
}

// Another user's programs are another session's: whatever their names,
// they never count as this user's.
TEST(ProcessesTest, OnlyTheCallingUsersProcessesAreFound) {
    if (::geteuid() != 0) GTEST_SKIP() << "running a process as another user needs root";
    TempFolder temp;
    const std::string name = "QuilloraOther" + std::to_string(getpid());
    NamedProcess process(temp, name, 65534);
    ASSERT_GT(process.pid(), 0);
    EXPECT_EQ(findProcessByName(name), -1);
    TempFolder ours;
    NamedProcess own(ours, name);
    EXPECT_EQ(findProcessByName(name), own.pid());
}

TEST(ProcessesTest, NeverAnswersTheCallingProcess) {
    const auto self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    EXPECT_NE(findProcessByName(self), getpid());
}

TEST(ProcessesTest, Windows8BehaviourFromTheConfiguredVersion) {
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, true}, {"6.1", false}, {"6.0", false}, {"5.1", false},
        {"6.2", true},        {"6.3", true},  {"10.0", true}, {"garbage", true},
    };
    for (const auto& [version, expected] : cases) {
        SCOPED_TRACE(version.value_or("(unset)"));
        ScopedEnv env("QUILLORA_OS_VERSION", version);
        EXPECT_EQ(isWindows8OrLater(), expected);
    }
}

}  // namespace
}  // namespace quillora
