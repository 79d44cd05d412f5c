// Before Windows 8 a wallpaper playlist and the rotation interval go to the
// real assistant program, which the back end starts itself.
#include <signal.h>

#include <filesystem>

#include "browser/local/themes_host_handler.h"
#include "browser/settings/platform_system_settings.h"
#include "browser/settings/settings_endpoints.h"
#include "common/assistant_command.h"
#include "common/processes.h"
#include "common/registry.h"
#include "tests/assistant/assistant_process_fixture.h"
#include "tests/browser/settings/themes_request.h"

namespace quillora::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSettingsKey(SettingsKey);

class AssistantRotationTest : public AssistantProcessTest {
  protected:
    void SetUp() override {
        AssistantProcessTest::SetUp();
        fs::create_directories(installFolder() + "/assistant");
        fs::copy_file(QUILLORA_ASSISTANT, installFolder() + std::string(kAssistantRelativePath));
        setTextMachine("InstallPath", installFolder());
        for (const char* name : {"a.jpg", "b.jpg"}) {
            fs::create_directories(folder.fileStoreFolder() + "/art");
            writeFile(folder.fileStoreFolder() + "/art/" + name, name);
        }
    }
    // The back end started the assistant, so the test ends it: asked to
    // quit first, killed when it did not (it belongs to this test's session,
    // which findProcessByName looks in).
    void TearDown() override {
        if (window() != 0) send(platform::kWmCommand, 1002, 0);  // the menu's "Quit"
        for (int i = 0; i < 100 && findProcessByName(kAssistantProcessName) > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (int pid; (pid = findProcessByName(kAssistantProcessName)) > 0;) {
            ::kill(pid, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    static void setTextMachine(const std::string& name, const std::string& value) {
        ASSERT_EQ(writeRegistryString(RegistryHive::LocalMachine, kSettingsKey, name, value),
                  ErrorCode::kSuccess);
    }
    int request(const std::string& method, const std::string& path, const std::string& body) {
        return testing::askThemes(
                   [this] { return std::make_unique<PlatformSystemSettings>(folder); }, method,
                   path, body)
            .status;
    }

    DataFolder folder{temp_ / "data"};
};

TEST_F(AssistantRotationTest, AWallpaperPlaylistStartsTheAssistantRotating) {
    setDword(kSettingsKey, "RunAssistantWhenWindowsStart", 0);
    ASSERT_EQ(findProcessByName(kAssistantProcessName), -1);

    EXPECT_EQ(request("POST", "/wallpaper/playlist", R"(["art/a.jpg", "art/b.jpg"])"), 200);
    EXPECT_GT(findProcessByName(kAssistantProcessName), 0);
    EXPECT_EQ(dword(kSettingsKey, "RunAssistantWhenWindowsStart"),
              1u);  // two entries: start with the session
    EXPECT_EQ(dword(kAssistantKey, "Activation"), 1u);
    EXPECT_TRUE(fs::exists(folder.wallpapersFolder() + "/a.jpg"));
    // The first wallpapers fill the screen, although the assistant that
    // applies the style only started for them.
    EXPECT_EQ(text("Control Panel\\Desktop", "WallpaperStyle"), "10");

    EXPECT_EQ(request("PUT", "/wallpaper/settings", R"({"rotate-frequency": 600})"), 200);
    EXPECT_EQ(dword(kAssistantKey, "IntervalSeconds"), 600u);

    // With the assistant running, wallpapers appearing in an empty folder get
    // the fill style from it.
    setText("Control Panel\\Desktop", "WallpaperStyle", "2");
    EXPECT_EQ(request("POST", "/wallpaper/playlist", "[]"), 200);
    EXPECT_EQ(request("POST", "/wallpaper/playlist", R"(["art/a.jpg"])"), 200);
    EXPECT_EQ(text("Control Panel\\Desktop", "WallpaperStyle"), "10");
}

TEST_F(AssistantRotationTest, WithoutAnInstalledAssistantThePlaylistFails) {
    setTextMachine("InstallPath", temp_ / "nowhere");
    EXPECT_EQ(request("POST", "/wallpaper/playlist", R"(["art/a.jpg"])"), 500);  // 3001
    EXPECT_EQ(findProcessByName(kAssistantProcessName), -1);
}

}  // namespace
}  // namespace quillora::testing
