/*
 * Checks findProcessByName against real child processes, each a copy of sleep given a chosen file
 * name, so that the executable name is known. The tests show which processes can be found: only
 * other processes of the calling user and session, matched by name without regard to case, and
 * never the caller itself. They also check isWindows8OrLater against an overriding environment
 * variable. NamedProcess waits until the child's /proc entry shows both the copied executable and
 * a readable environment, since a lookup may need both.
 */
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

// posix_spawn is given the current environ, so a child inherits whatever ScopedEnv has set at the
// moment it is spawned.
extern char** environ;

namespace quillora {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

// A running process with an executable name of our choosing: a copy of sleep,
// run as another user when `user` is given (which needs root).
class NamedProcess {
  public:
    // The copy is made at folder/name, and copy_file fails if that file already exists, so each
    // process needs its own folder.
    NamedProcess(const TempFolder& folder, const std::string& name,
                 std::optional<uid_t> user = {}) {
        const std::string path = folder / name;
        std::filesystem::copy_file("/bin/sleep", path);
        char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("30"), nullptr};
        if (!user) {
            // If the spawn fails, pid_ is set to -1, which makes stop() do nothing.
            if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        } else {
            ::chmod(folder.path().c_str(), 0755);
            pid_ = fork();
            if (pid_ == 0) {
                // The group is changed first, because once setuid has dropped root, setgid would
                // no longer be allowed. The child exits with 127 if either call or the exec fails.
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
        // Reaping the child means no zombie entry is left in /proc when the next lookup runs.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    pid_t pid() const { return pid_; }

  private:
    // The exe link changes a moment before the new environment is readable.
    bool execDone(const std::string& path) const {
        std::error_code ignored;
        const std::string folder = "/proc/" + std::to_string(pid_);
        // The environment must be readable as well as the exe link, because lookups compare the
        // session variables in it.
        return std::filesystem::read_symlink(folder + "/exe", ignored) == path &&
               !environmentOf(folder).empty();
    }
    static std::string environmentOf(const std::string& folder) {
        return testing::readFile(folder + "/environ");
    }
    pid_t pid_ = -1;
};

TEST(ProcessesTest, FindsAnotherProcessByExecutableNameIgnoringCase) {
    TempFolder temp;
    // The process id in the name keeps concurrent test runs from finding each other's processes.
    const std::string name = "QuilloraProbe" + std::to_string(getpid());
    NamedProcess process(temp, name);
    ASSERT_GT(process.pid(), 0);
    std::string upper = name;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(findProcessByName(name), process.pid());
    EXPECT_EQ(findProcessByName(upper), process.pid());
    // The whole name must match, so a ".exe" suffix that the executable does not have finds
    // nothing.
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
    // The process runs under a different user id, so it must be invisible to the lookup even
    // though its name matches exactly.
    NamedProcess process(temp, name, 65534);
    ASSERT_GT(process.pid(), 0);
    EXPECT_EQ(findProcessByName(name), -1);
    // A second folder is needed because the first already holds a copy with this name.
    TempFolder ours;
    NamedProcess own(ours, name);
    EXPECT_EQ(findProcessByName(name), own.pid());
}

// The programs of one session meet in one endpoint folder; a program started
// for another folder (another login, a test beside this one) is not found.
TEST(ProcessesTest, OnlyProcessesOfTheCallingSessionAreFound) {
    using Env = std::optional<std::string>;
    struct Case {
        const char* what;
        Env theirRuntime, theirTemporary, ourRuntime, ourTemporary;
        bool found;
    };
    // XDG_RUNTIME_DIR decides the session when it is set on either side, and TMPDIR is then
    // ignored. Only when both sides lack it does TMPDIR decide, and two missing TMPDIRs count as
    // the same session.
    const Case cases[] = {
        {"same runtime folder", "/run/a", {}, "/run/a", {}, true},
        {"same runtime folder, other TMPDIR", "/run/a", "/tmp/x", "/run/a", "/tmp/y", true},
        {"other runtime folder", "/run/b", {}, "/run/a", {}, false},
        {"theirs unset, ours set", {}, {}, "/run/a", {}, false},
        {"ours unset, theirs set", "/run/a", {}, {}, {}, false},
        {"both unset, same TMPDIR", {}, "/tmp/x", {}, "/tmp/x", true},
        {"both unset, other TMPDIR", {}, "/tmp/x", {}, "/tmp/y", false},
        {"both unset, no TMPDIR", {}, {}, {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder each round lets the copy be made again, and the process from the previous
        // round has already been killed by its destructor.
        TempFolder temp;
        const std::string name = "QuilloraSession" + std::to_string(getpid());
        std::optional<NamedProcess> process;
        {
            ScopedEnv runtime("XDG_RUNTIME_DIR", c.theirRuntime);
            ScopedEnv temporary("TMPDIR", c.theirTemporary);
            process.emplace(temp, name);
        }
        ASSERT_GT(process->pid(), 0);
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.ourRuntime);
        ScopedEnv temporary("TMPDIR", c.ourTemporary);
        EXPECT_EQ(findProcessByName(name), c.found ? process->pid() : -1);
    }
}

TEST(ProcessesTest, NeverAnswersTheCallingProcess) {
    // Even searching for this test program's own file name must not return the calling process.
    const auto self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    EXPECT_NE(findProcessByName(self), getpid());
}

TEST(ProcessesTest, Windows8BehaviourFromTheConfiguredVersion) {
    // An unset or unparseable version counts as Windows 8 or later; only versions below 6.2 give
    // false.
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
