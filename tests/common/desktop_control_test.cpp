/*
 * Checks how a display name is reduced to one canonical form, how that form names a lock file in
 * the runtime folder, and when ensureDesktopServiceRunning starts the installed desktop program.
 * The start tests put a program that records its arguments at the install path, which is read from
 * the registry. They then watch for its output: a held lock for the current display, or a missing
 * or unusable DISPLAY, must keep it from starting.
 */
#include "common/desktop_control.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "common/registry.h"
#include "platform/file_lock.h"
#include "tests/support/background_process.h"
#include "tests/support/child_process.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

using testing::RegistrySandbox;
using testing::ScopedEnv;
using testing::TempFolder;

// The screen number is dropped, and "unix" and "localhost" mean the local display. Other hosts,
// including bracketed IPv6 ones, are kept, and any name without a host:number shape canonicalises
// to "".
TEST(DesktopDisplayTest, EveryWayOfWritingADisplayNamesItOnce) {
    const struct {
        const char* display;
        const char* canonical;
    } cases[] = {
        {":1", ":1"},
        {":1.0", ":1"},
        {":1.2", ":1"},
        {"unix:1", ":1"},
        {"localhost:1.0", ":1"},
        {":12", ":12"},
        {"server:1.0", "server:1"},
        {"server.example:0", "server.example:0"},
        {"[::1]:3", "[::1]:3"},
        {"", ""},
        {"1", ""},
        {":", ""},
        {":x", ""},
        {":1x", ""},
        {"server:", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(canonicalDisplay(c.display), c.canonical);
    }
}

TEST(DesktopDisplayTest, TheLockLivesInTheRuntimeFolder) {
    TempFolder runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
    EXPECT_EQ(desktopLockPath(":1.0"), runtime / "quillora-desktop-:1.lock");
    EXPECT_EQ(desktopLockPath("unix:1"), desktopLockPath(":1"));
    EXPECT_NE(desktopLockPath(":2"), desktopLockPath(":1"));
    // The slashes in a path-like host become underscores, so the lock stays a single file name
    // inside the runtime folder.
    EXPECT_EQ(desktopLockPath("/tmp/x/host:1"), runtime / "quillora-desktop-_tmp_x_host:1.lock");
    // A display that does not canonicalise has no lock path at all.
    EXPECT_EQ(desktopLockPath("nothing"), "");
}

class DesktopServiceStartTest : public ::testing::Test {
  protected:
    // A stand-in for the service, installed where the install puts it, that
    // records how it was started.
    void installService() {
        // The registry sandbox keeps the InstallPath written here away from the real registry, and
        // ensureDesktopServiceRunning finds the program through that value.
        std::filesystem::create_directories(temp_ / "install/bin");
        std::filesystem::copy_file(testing::testProgramFolder() + "/argument_recorder",
                                   temp_ / "install" + std::string(kDesktopRelativePath));
        ASSERT_EQ(writeRegistryString(RegistryHive::LocalMachine, SettingsKey, "InstallPath",
                                      temp_ / "install"),
                  ErrorCode::kSuccess);
    }
    // The recorder writes its arguments to this file, so an empty result means it has not run.
    std::string started() const { return testing::readFile(temp_ / "install/bin/arguments.txt"); }

    RegistrySandbox registry_;
    TempFolder temp_;
    // temp_ is declared before runtime_, so it already exists when its path is used in this
    // initializer.
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", temp_.path()};
    // Every lock the fixture expects belongs to display ":7".
    ScopedEnv display_{"DISPLAY", ":7"};
};

TEST_F(DesktopServiceStartTest, StartsTheInstalledProgramWhenNoneRuns) {
    // Before installService there is no InstallPath to find, so kNotFound is returned.
    EXPECT_EQ(ensureDesktopServiceRunning(), ErrorCode::kNotFound);  // not installed
    installService();
    EXPECT_EQ(ensureDesktopServiceRunning(), ErrorCode::kSuccess);
    // The start is asynchronous, so the recorder's output is polled for rather than read at once.
    EXPECT_TRUE(testing::eventually([&] { return started() == "run\n"; }));
}

TEST_F(DesktopServiceStartTest, NothingStartsWhileOneRunsOrWithoutADisplay) {
    installService();
    {
        // Holding the lock for ":7.0", which canonicalises to the fixture's ":7", makes the
        // service look as if it were already running, so the call succeeds without starting
        // anything.
        platform::FileLock running;
        ASSERT_EQ(platform::FileLock::tryAcquire(desktopLockPath(":7.0"), running),
                  platform::kErrorSuccess);
        EXPECT_EQ(ensureDesktopServiceRunning(), ErrorCode::kSuccess);
    }
    // An unset, empty or unparseable DISPLAY has no lock to check; the call still reports success
    // but must not start the program.
    for (const std::optional<std::string>& display :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("nothing")}) {
        SCOPED_TRACE(display.value_or("(unset)"));
        ScopedEnv noDisplay("DISPLAY", display);
        EXPECT_EQ(ensureDesktopServiceRunning(), ErrorCode::kSuccess);
    }
    // Given the time a start would take to show.
    EXPECT_FALSE(
        testing::eventually([&] { return !started().empty(); }, std::chrono::milliseconds(300)));
}

}  // namespace
}  // namespace quillora
