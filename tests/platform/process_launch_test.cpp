#include "platform/process_launch.h"

#include <sys/stat.h>

#include <filesystem>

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
    const std::string tricky = temp / "a b; touch 'injected' $(x)";
    ASSERT_EQ(startProcess("/usr/bin/touch", {tricky}), kErrorSuccess);
    EXPECT_TRUE(testing::eventually([&] { return std::filesystem::exists(tricky); }));
    EXPECT_FALSE(std::filesystem::exists(temp / "injected"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1);
}

TEST(ProcessLaunchTest, StartFailuresAreWindowsErrors) {
    TempFolder temp;
    testing::writeFile(temp / "not-executable", "data");
    EXPECT_EQ(startProcess(temp / "missing", {}), kErrorFileNotFound);
    EXPECT_EQ(startProcess(temp / "not-executable", {}), kErrorAccessDenied);
}

TEST(ProcessLaunchTest, ShellOpenStartsProgramsAndRefusesWhatIsNotThere) {
    TempFolder temp;
    const std::string marker = temp / "made";
    EXPECT_GT(shellExecute("/usr/bin/touch", {marker}), 32);
    EXPECT_TRUE(testing::eventually([&] { return std::filesystem::exists(marker); }));
    EXPECT_EQ(shellExecute(temp / "missing", {}), 2);
    EXPECT_EQ(shellExecute("-relative", {}), 2);
}

}  // namespace
}  // namespace quillora::platform
