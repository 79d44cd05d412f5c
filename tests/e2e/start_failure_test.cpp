// A start that cannot work says why on standard error in plain words and
// ends with a non-zero status, instead of ending silently or hanging: no X
// display (none named, one that does not answer, a Wayland session without
// Xwayland), Chromium missing or ending at once, a data folder that cannot be
// written, a runtime folder that does not exist. Each program runs for real with a session of the
// test's own and, unless a case takes it away, a display of its own.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

namespace quillora::testing {
namespace {

using Environment = std::map<std::string, std::optional<std::string>>;

class StartFailureTest : public ::testing::Test {
  protected:
    // The session's runtime folder, as a login makes it.
    void SetUp() override {
        std::filesystem::create_directories(home_ / "run");
        std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
    }

    // The session every case starts from; `changes` are the case's own.
    Environment session(const Environment& changes) const {
        Environment environment = {
            {"HOME", home_.path()},
            {"XDG_DATA_HOME", home_ / "data"},
            {"XDG_CONFIG_HOME", home_ / "config"},
            {"XDG_RUNTIME_DIR", home_ / "run"},
            {"QUILLORA_REGISTRY_DIR", home_ / "registry"},
            {"QUILLORA_SYSLOG_SOCKET", home_ / "no-syslog"},
            // The dialogs that go with some of these failures close by
            // themselves.
            {"QUILLORA_MESSAGE_BOX_TIMEOUT", "1"},
            {"QUILLORA_DESKTOP", "x11"},
            {"DISPLAY", x_.display()},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"XDG_SESSION_TYPE", std::nullopt},
        };
        for (const auto& [name, value] : changes) environment[name] = value;
        return environment;
    }

    XServer x_;
    TempFolder home_;
};

TEST_F(StartFailureTest, EachProgramSaysWhyItCannotStartAndFails) {
    // Folders that cannot be made even by root: below a regular file, and
    // in /proc.
    writeFile(home_ / "a-file", "not a folder");
    const std::string underAFile = home_ / "a-file/data";
    const std::string quillora = QUILLORA_PROGRAM;
    const std::string assistant = QUILLORA_ASSISTANT;
    const std::string desktop = QUILLORA_DESKTOP_PROGRAM;
    const std::string noDisplay =
        "cannot start: there is no X display (DISPLAY is not set): run it in a desktop session, "
        "or under a virtual display such as Xvfb\n";
    const std::string unreachable =
        "cannot start: the X display \":9999\" cannot be reached: is the X server running, and "
        "may this user connect to it?\n";
    const std::string waylandWithoutX =
        "cannot start: this Wayland session offers no X display (DISPLAY is not set): the program "
        "runs through Xwayland, so turn on the compositor's Xwayland support\n";
    const struct {
        const char* name;
        std::string program;
        std::vector<std::string> arguments;
        Environment changes;
        std::string says;
    } cases[] = {
        {"configurator without DISPLAY",
         quillora,
         {},
         {{"DISPLAY", std::nullopt}},
         "Quillora " + noDisplay},
        {"player on a display that does not answer",
         quillora,
         {"/s"},
         {{"DISPLAY", ":9999"}},
         "Quillora " + unreachable},
        {"configurator on Wayland without Xwayland",
         quillora,
         {},
         {{"DISPLAY", std::nullopt},
          {"WAYLAND_DISPLAY", "wayland-0"},
          {"XDG_SESSION_TYPE", "wayland"}},
         "Quillora " + waylandWithoutX},
        {"configurator without Chromium",
         quillora,
         {},
         {{"QUILLORA_CHROMIUM", "/nonexistent"}},
         "Chromium, which shows its pages, was not found at /nonexistent. Install Chromium, or "
         "set QUILLORA_CHROMIUM to its program."},
        {"player without Chromium",
         quillora,
         {"/s"},
         {{"QUILLORA_CHROMIUM", home_ / "a-file"}},
         "Chromium, which shows its pages, was not found at " + home_ / "a-file"},
        {"configurator with a Chromium that ends at once",
         quillora,
         {},
         {{"QUILLORA_CHROMIUM", "/bin/true"}},
         "Quillora cannot start: Chromium (/bin/true) ended at once, before it could show "
         "anything; its output is in "},
        {"player with a Chromium that fails at once",
         quillora,
         {"/s"},
         {{"QUILLORA_CHROMIUM", "/bin/false"}},
         "Quillora cannot start: Chromium (/bin/false) ended at once, before it could show "
         "anything"},
        {"configurator with its data folder below a file",
         quillora,
         {},
         {{"XDG_DATA_HOME", underAFile}},
         "Quillora cannot start: its data folder " + underAFile +
             "/RirUzuzezUrizi cannot be written"},
        {"player with its data folder in /proc",
         quillora,
         {"/s"},
         {{"XDG_DATA_HOME", "/proc/quillora"}},
         "Quillora cannot start: its data folder /proc/quillora/RirUzuzezUrizi cannot be "
         "written"},
        {"assistant on a display that does not answer",
         assistant,
         {},
         {{"DISPLAY", ":9999"}},
         "QuilloraAssistant " + unreachable},
        {"assistant on Wayland without Xwayland",
         assistant,
         {},
         {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", "wayland-0"}},
         "QuilloraAssistant " + waylandWithoutX},
        {"desktop service without DISPLAY",
         desktop,
         {},
         {{"DISPLAY", std::nullopt}},
         "quillora-desktop: " + noDisplay},
        {"desktop service with its data folder below a file",
         desktop,
         {},
         {{"XDG_DATA_HOME", underAFile}},
         "quillora-desktop: cannot make the log folder in the data folder"},
        {"desktop service with a runtime folder that does not exist",
         desktop,
         {},
         {{"XDG_RUNTIME_DIR", home_ / "gone"}},
         "quillora-desktop: cannot start: its runtime folder " + home_ / "gone" +
             " (XDG_RUNTIME_DIR) does not exist\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult result = runChild(c.program, c.arguments, session(c.changes));
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace quillora::testing
