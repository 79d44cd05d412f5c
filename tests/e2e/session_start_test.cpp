// The assistant's start with the session is laid by the configurator's own
// start, for the user who runs it, naming the installed assistant: found
// through InstallPath, or, without it, from where the installed configurator
// runs. The player, and a configurator that belongs to no installation (a
// build), lay nothing. Quillora runs for real with a Chromium that ends at
// once: the entry is laid before the browser starts.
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

namespace fs = std::filesystem;
using Environment = std::map<std::string, std::optional<std::string>>;

const std::string kKey = "HKLM\\SOFTWARE\\Orvane Games\\RirUzuzezUrizi";

class SessionStartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(home_ / "run");
        fs::permissions(home_ / "run", fs::perms::owner_all);
    }

    Environment session() const {
        return {{"HOME", home_.path()},
                {"XDG_DATA_HOME", home_ / "data"},
                {"XDG_CONFIG_HOME", home_ / "config"},
                {"XDG_RUNTIME_DIR", home_ / "run"},
                {"QUILLORA_REGISTRY_DIR", home_ / "registry"},
                {"QUILLORA_SYSLOG_SOCKET", home_ / "no-syslog"},
                {"QUILLORA_CHROMIUM", "/bin/true"},
                {"DISPLAY", x_.display()},
                {"WAYLAND_DISPLAY", std::nullopt}};
    }

    // An installation's tree: the configurator at its place, and an
    // assistant (a file suffices: it is named, not run).
    std::string installTree(const std::string& root) const {
        fs::create_directories(root + "/browser");
        fs::create_directories(root + "/assistant");
        fs::copy_file(QUILLORA_PROGRAM, root + "/browser/Quillora");
        writeFile(root + "/assistant/QuilloraAssistant", "");
        return root + "/browser/Quillora";
    }

    void setInstallPath(const std::string& folder) const {
        const ChildResult add = runChild(
            QUILLORA_REG_TOOL,
            {"add", kKey, "/v", "InstallPath", "/t", "REG_SZ", "/d", folder, "/f"}, session());
        ASSERT_EQ(add.exitCode, 0) << add.err;
    }

    std::string entry() const { return home_ / "config/autostart/quillora-assistant.desktop"; }

    XServer x_;
    TempFolder home_;
};

TEST_F(SessionStartTest, TheConfiguratorsStartLaysTheEntryForTheInstalledAssistant) {
    const std::string registered = home_ / "registered";
    installTree(registered);
    const std::string unregistered = home_ / "unregistered";
    const std::string unregisteredProgram = installTree(unregistered);
    const struct {
        const char* name;
        std::string program;
        std::vector<std::string> arguments;
        std::optional<std::string> installPath;
        std::optional<std::string> assistant;  // named by the laid entry
    } cases[] = {
        {"the player", QUILLORA_PROGRAM, {"/s"}, registered, std::nullopt},
        {"a build's configurator", QUILLORA_PROGRAM, {}, std::nullopt, std::nullopt},
        {"a configurator with InstallPath",
         QUILLORA_PROGRAM,
         {},
         registered,
         registered + "/assistant/QuilloraAssistant"},
        {"an installed configurator without InstallPath",
         unregisteredProgram,
         {},
         std::nullopt,
         unregistered + "/assistant/QuilloraAssistant"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home_ / "registry");
        fs::remove_all(home_ / "config");
        if (c.installPath) setInstallPath(*c.installPath);

        const ChildResult run = runChild(c.program, c.arguments, session());
        EXPECT_EQ(run.exitCode, 1) << run.err;  // Chromium ended at once

        if (!c.assistant) {
            EXPECT_FALSE(fs::exists(entry()));
            continue;
        }
        EXPECT_NE(readFile(entry()).find("\nExec=" + *c.assistant + " /onWindowsStart\n"),
                  std::string::npos)
            << readFile(entry());
        // Removed by the user, it is not laid again.
        fs::remove(entry());
        EXPECT_EQ(runChild(c.program, c.arguments, session()).exitCode, 1);
        EXPECT_FALSE(fs::exists(entry()));
    }
}

}  // namespace
}  // namespace quillora::testing
