/*
 * Tests that the autostart entry for the installed assistant is placed only once. The fixture
 * sandboxes the registry, points HOME and XDG_CONFIG_HOME into a temporary folder, and writes
 * InstallPath under LocalMachine. layAssistantAutostartOnce reads that path, writes
 * config/autostart/quillora-assistant.desktop and records AssistantAutostartLaid under
 * CurrentUser. The tests check the entry's text, check that the flag stops a second write, and
 * check that a failed start leaves the flag unset so that a later start tries again.
 */
#include "browser/core/assistant_autostart.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/registry.h"
#include "tests/support/child_process.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::RegistrySandbox;
using testing::ScopedEnv;
using testing::TempFolder;

class AssistantAutostartTest : public ::testing::Test {
  protected:
    // An installation whose assistant is a file at its place.
    void install(const std::string& folder) {
        // The assistant file must exist at folder/assistant, since a path without it gives
        // kAssistantNotInstalled below; an empty file is enough because only the path is written
        // into the entry.
        fs::create_directories(folder + "/assistant");
        testing::writeFile(folder + "/assistant/QuilloraAssistant", "");
        setInstallPath(folder);
    }
    void setInstallPath(const std::string& folder) {
        ASSERT_EQ(
            writeRegistryString(RegistryHive::LocalMachine, SettingsKey, "InstallPath", folder),
            ErrorCode::kSuccess);
    }
    // The path resolves under the XDG_CONFIG_HOME set by config_, so even while a case overrides
    // that variable, this still names home_/config.
    std::string entry() const { return home_ / "config/autostart/quillora-assistant.desktop"; }
    // Returns nullopt when the value cannot be read, which the tests treat as nothing recorded,
    // and 1 once an entry was laid or found.
    std::optional<std::uint32_t> laid() const {
        std::uint32_t value = 0;
        if (readRegistryDword(RegistryHive::CurrentUser, SettingsKey, "AssistantAutostartLaid",
                              value) != ErrorCode::kSuccess) {
            return std::nullopt;
        }
        return value;
    }

    // Members are built in this order so the folder exists before the environment overrides that
    // use its path; destruction restores the variables first.
    RegistrySandbox registry_;
    TempFolder home_;
    ScopedEnv homeVariable_{"HOME", home_.path()};
    ScopedEnv config_{"XDG_CONFIG_HOME", home_ / "config"};
};

// The entry a desktop accepts, running the installed assistant with the
// switch; removed by the user, it stays removed.
TEST_F(AssistantAutostartTest, TheEntryIsLaidOnceForTheInstalledAssistant) {
    // The space in "install dir" checks that Exec quotes the program path while TryExec carries it
    // bare.
    const std::string installation = home_ / "install dir/lib/quillora";
    install(installation);

    ASSERT_EQ(layAssistantAutostartOnce(), ErrorCode::kSuccess);

    const std::string text = readFile(entry());
    EXPECT_NE(text.find("\nExec=\"" + installation + "/assistant/QuilloraAssistant\" " +
                        "/onWindowsStart\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nTryExec=" + installation + "/assistant/QuilloraAssistant\n"),
              std::string::npos)
        << text;
    // desktop-file-validate must exit 0 and print nothing, so even a warning fails the test.
    const testing::ChildResult validate =
        testing::runChild("/usr/bin/desktop-file-validate", {entry()});
    EXPECT_EQ(validate.exitCode, 0) << validate.out << validate.err;
    EXPECT_EQ(validate.out + validate.err, "");
    EXPECT_EQ(laid(), 1u);

    // Deleting the entry acts as the user's removal; the stored flag makes the next call succeed
    // without writing it again.
    fs::remove(entry());
    EXPECT_EQ(layAssistantAutostartOnce(), ErrorCode::kSuccess);
    EXPECT_FALSE(fs::exists(entry()));
}

TEST_F(AssistantAutostartTest, AFileOfItsNameIsTheUsersAndCountsAsLaid) {
    install(home_ / "install");
    fs::create_directories(home_ / "config/autostart");
    // Hidden=true is how a user turns an entry off; the file must stay byte for byte and still
    // count as laid.
    const std::string turnedOff =
        "[Desktop Entry]\nType=Application\nName=Quillora Assistant\nHidden=true\n";
    testing::writeFile(entry(), turnedOff);

    EXPECT_EQ(layAssistantAutostartOnce(), ErrorCode::kSuccess);

    EXPECT_EQ(readFile(entry()), turnedOff);
    EXPECT_EQ(laid(), 1u);
}

// Nothing is remembered when nothing was laid: a later start, after the
// install or with a writable folder, lays it.
TEST_F(AssistantAutostartTest, AStartThatCannotLayItLeavesItToTheNextStart) {
    // A regular file, so a config folder beneath it can never be created.
    testing::writeFile(home_ / "a-file", "");
    struct Case {
        const char* name;
        std::optional<std::string> installPath;
        std::string configHome;
        ErrorCode result;
    };
    const Case cases[] = {
        {"no installation", std::nullopt, home_ / "config", ErrorCode::kAssistantNotInstalled},
        {"an installation without the assistant", home_ / "nowhere", home_ / "config",
         ErrorCode::kAssistantNotInstalled},
        {"a configuration folder that cannot be made", home_ / "install", home_ / "a-file/config",
         ErrorCode::kNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with no assistant in home_/install; only the third case installs one
        // there.
        fs::remove_all(home_ / "install");
        if (c.installPath == home_ / "install") install(home_ / "install");
        if (c.installPath) setInstallPath(*c.installPath);
        {
            // The override ends at the closing brace, so the retry below uses the fixture's
            // writable config folder.
            ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
            EXPECT_EQ(layAssistantAutostartOnce(), c.result);
            EXPECT_EQ(laid(), std::nullopt);
        }
        install(home_ / "install");
        EXPECT_EQ(layAssistantAutostartOnce(), ErrorCode::kSuccess);
        EXPECT_TRUE(fs::exists(entry()));
        EXPECT_EQ(laid(), 1u);
        // Removing the entry and the flag resets the sandbox before the next case.
        fs::remove(entry());
        ASSERT_EQ(
            deleteRegistryValue(RegistryHive::CurrentUser, SettingsKey, "AssistantAutostartLaid"),
            ErrorCode::kSuccess);
    }
}

}  // namespace
}  // namespace quillora
