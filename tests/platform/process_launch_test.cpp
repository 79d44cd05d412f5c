/*
 * Tests that started programs get their arguments exactly as given, with no shell splitting or
 * expanding them, and that start failures come back as Windows error codes. startProcess,
 * startDetachedProcess and shellExecute run touch and sh in a temporary folder, and the files left
 * there show what happened.
 */
#include "platform/process_launch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32_error.h"
#include "tests/support/background_process.h"
#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

using testing::TempFolder;

// Arguments reach the program as they are: no shell ever reads them, so a
// text with blanks, quotes or ";" is one argument and runs nothing.
TEST(ProcessLaunchTest, ArgumentsAreNeverReadByAShell) {
    TempFolder temp;
    // A shell would split this at the blank, run the touch of injected after the semicolon and
    // expand $(x); passed whole, it is one file name.
    const std::string tricky = temp / "a b; touch 'injected' $(x)";
    ASSERT_EQ(startProcess("/usr/bin/touch", {tricky}), kErrorSuccess);
    EXPECT_TRUE(testing::eventually([&] { return std::filesystem::exists(tricky); }));
    EXPECT_FALSE(std::filesystem::exists(temp / "injected"));
    // Exactly one entry is in the folder: the file named by the whole argument, and nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1);
}

TEST(ProcessLaunchTest, StartFailuresAreWindowsErrors) {
    TempFolder temp;
    testing::writeFile(temp / "not-executable", "data");
    EXPECT_EQ(startProcess(temp / "missing", {}), kErrorFileNotFound);
    EXPECT_EQ(startProcess(temp / "not-executable", {}), kErrorAccessDenied);
}

// A detached program is not this process's child, and its arguments pass
// the go-between shell untouched.
TEST(ProcessLaunchTest, ADetachedStartLeavesNoChildAndKeepsTheArguments) {
    TempFolder temp;
    const std::string out = temp / "probe.out";
    const std::vector<std::string> tricky = {"a b", "$HOME", "\"quoted\"", "; touch injected"};
    // sh -c takes out as $0 and the tricky texts as $@; the script writes its parent's id, then
    // each argument on its own line.
    std::vector<std::string> arguments = {"-c", "printf '%s\\n' \"$PPID\" \"$@\" > \"$0\"", out};
    arguments.insert(arguments.end(), tricky.begin(), tricky.end());
    ASSERT_EQ(startDetachedProcess("/bin/sh", arguments), kErrorSuccess);
    ASSERT_TRUE(testing::eventually(
        [&] { return testing::readFile(out).ends_with("; touch injected\n"); }));
    std::istringstream lines(testing::readFile(out));
    std::string parent;
    std::getline(lines, parent);
    EXPECT_NE(parent, std::to_string(::getpid()));
    for (const std::string& argument : tricky) {
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, argument);
    }
    EXPECT_FALSE(std::filesystem::exists(temp / "injected"));

    testing::writeFile(temp / "not-executable", "data");
    EXPECT_EQ(startDetachedProcess(temp / "missing", {}), kErrorFileNotFound);
    EXPECT_EQ(startDetachedProcess(temp / "not-executable", {}), kErrorAccessDenied);
    // A folder cannot be run, so it reports access denied too.
    EXPECT_EQ(startDetachedProcess(temp.path(), {}), kErrorAccessDenied);
}

TEST(ProcessLaunchTest, ShellOpenStartsProgramsAndRefusesWhatIsNotThere) {
    TempFolder temp;
    const std::string marker = temp / "made";
    // A result above 32 means started and 2 means not found; a dash-led name that is not an
    // absolute path gets the same 2.
    EXPECT_GT(shellExecute("/usr/bin/touch", {marker}), 32);
    EXPECT_TRUE(testing::eventually([&] { return std::filesystem::exists(marker); }));
    EXPECT_EQ(shellExecute(temp / "missing", {}), 2);
    EXPECT_EQ(shellExecute("-relative", {}), 2);
}

}  // namespace
}  // namespace quillora::platform
