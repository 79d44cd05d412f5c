/*
 * Checks how the per-user data folder is found from XDG_DATA_HOME and HOME, which fixed subfolders
 * are built below it, and that the process-wide folder is captured once. Each case sets both
 * variables through ScopedEnv, so every call sees only that case's environment.
 */
#include "common/data_folder.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

using testing::ScopedEnv;

TEST(DataFolderTest, LocalAppDataFollowsTheXdgRules) {
    struct Case {
        std::optional<std::string> xdgDataHome, home;
        ErrorCode code;
        std::string expected;
    };
    // A 260-character absolute path, long enough that localAppDataPath refuses it instead of using
    // it.
    const std::string longFolder = "/" + std::string(259, 'l');
    // Only an absolute XDG_DATA_HOME is used, without its trailing slash. A relative or empty one,
    // or none at all, falls back to HOME plus "/.local/share", and a trailing slash on HOME is
    // dropped too.
    const Case cases[] = {
        {"/data/home", "/home/u", ErrorCode::kSuccess, "/data/home"},
        {"/data/home/", "/home/u", ErrorCode::kSuccess, "/data/home"},
        {"relative/ignored", "/home/u", ErrorCode::kSuccess, "/home/u/.local/share"},
        {"", "/home/u/", ErrorCode::kSuccess, "/home/u/.local/share"},
        {std::nullopt, "/home/u", ErrorCode::kSuccess, "/home/u/.local/share"},
        {longFolder, "/home/u", ErrorCode::kBadPath, "unchanged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdgDataHome.value_or("(unset)"));
        ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
        ScopedEnv home("HOME", c.home);
        // The output starts as "unchanged" so the long-path case can show that a failed call
        // leaves it untouched.
        std::string folder = "unchanged";
        EXPECT_EQ(localAppDataPath(folder), c.code);
        EXPECT_EQ(folder, c.expected);
    }
}

TEST(DataFolderTest, NamedPathsBelowTheDataFolder) {
    // The constructor's base folder is followed by the fixed "RirUzuzezUrizi" folder, and every
    // other path is built below that.
    const DataFolder folder("/home/u/.local/share");
    EXPECT_EQ(folder.path(), "/home/u/.local/share/RirUzuzezUrizi");
    EXPECT_EQ(folder.fileStoreFolder(), "/home/u/.local/share/RirUzuzezUrizi/filesystem");
    EXPECT_EQ(folder.webAppFolder(), "/home/u/.local/share/RirUzuzezUrizi/screensaver/webapp");
    EXPECT_EQ(folder.playlistScript(),
              "/home/u/.local/share/RirUzuzezUrizi/screensaver/webapp/playlist.js");
    EXPECT_EQ(folder.screensaverPlaylistFolder(),
              "/home/u/.local/share/RirUzuzezUrizi/screensaver/webapp/playlist");
    EXPECT_EQ(folder.wallpapersFolder(), "/home/u/.local/share/RirUzuzezUrizi/wallpapers");
}

// instance() is read before and after XDG_DATA_HOME changes: the first value must match the
// startup environment, and the second must not follow the change.
TEST(DataFolderTest, TheProcessWidePathsWereTakenBeforeMainAndStay) {
    const std::string before = DataFolder::instance().path();
    // The raw getenv result is passed on, so this also holds when the variable is unset in the
    // test's environment.
    EXPECT_EQ(before, dataFolderUnder(std::getenv("XDG_DATA_HOME")));
    ScopedEnv moved("XDG_DATA_HOME", "/somewhere/else");
    EXPECT_EQ(DataFolder::instance().path(), before);
}

}  // namespace
}  // namespace quillora
