// The player for real on two monitors: one window per monitor with its own
// browser index, and the input that ends it; the process then exits 0 and
// leaves no Chromium behind.
#include <filesystem>

#include "tests/e2e/program_fixture.h"

namespace quillora::testing {
namespace {

class PlayerTest : public ProgramFixture {
  protected:
    PlayerTest() : ProgramFixture(XServer::Layout::TwoMonitors) {}

    void SetUp() override {
        ProgramFixture::SetUp();
        std::filesystem::create_directories(webAppFolder());
        // Each window reports its index, and each mouse movement that
        // reaches it.
        writeFile(webAppFolder() + "/index.html",
                  reportScript(content_.origin()) + R"(<body style="background:#124"><script>
var id = location.hash.split('browserId=')[1];
report('window' + id, location.hash);
addEventListener('mousemove', function (e) { report('move-' + e.screenX + '-' + e.screenY, id); });
</script></body>)");
    }

    // Starts the player and waits until both windows show their page, the
    // pointer resting in the middle of the first monitor.
    std::unique_ptr<BackgroundProcess> startPlayer() {
        EXPECT_EQ(x_.run("xdotool mousemove 500 400"), 0);
        auto player = start({"/s"});
        EXPECT_TRUE(waitForReport("window0") && waitForReport("window1"))
            << readFile(home_ / "stderr.txt");
        const std::vector<WindowRect> monitors{{0, 0, 1024, 768}, {1024, 0, 1024, 768}};
        EXPECT_TRUE(eventually([&] { return windowsInSight() == monitors; }));
        return player;
    }

    // Ends with code 0 and takes its Chromium with it.
    void expectEndsCleanly(BackgroundProcess& player, const std::vector<int>& chromium) {
        EXPECT_EQ(player.waitForExit(std::chrono::seconds(60)), 0);
        EXPECT_TRUE(eventually([&] {
            return std::none_of(chromium.begin(), chromium.end(),
                                [](int pid) { return processRuns(pid); });
        }));
    }
};

TEST_F(PlayerTest, OneWindowPerMonitorAndSmallMovesKeepIt) {
    auto player = startPlayer();
    EXPECT_EQ(waitForReport("window0"), "\"#/?browserId=0\"");
    EXPECT_EQ(waitForReport("window1"), "\"#/?browserId=1\"");
    EXPECT_EQ(windowsInSight(), (std::vector<WindowRect>{{0, 0, 1024, 768}, {1024, 0, 1024, 768}}));
    const auto chromium = descendantsOf(player->pid());
    ASSERT_FALSE(chromium.empty());

    // 4 pixels right and down: the page sees the move, the player stays.
    ASSERT_EQ(x_.run("xdotool mousemove 504 404"), 0);
    ASSERT_EQ(waitForReport("move-504-404"), "\"0\"");
    EXPECT_FALSE(player->waitForExit(std::chrono::milliseconds(0)).has_value());

    // One pixel more to the right makes 5 from where it started.
    ASSERT_EQ(x_.run("xdotool mousemove 505 404"), 0);
    expectEndsCleanly(*player, chromium);
    EXPECT_NE(appLog("Screensaver").find("Application is starting up: Screensaver"),
              std::string::npos);
}

TEST_F(PlayerTest, AKeyOrAClickEndsIt) {
    for (const char* input : {"key shift", "click 1", "click 3"}) {
        SCOPED_TRACE(input);
        content_.forgetTargets();  // each run reports afresh
        auto player = startPlayer();
        const auto chromium = descendantsOf(player->pid());
        ASSERT_EQ(x_.run(std::string("xdotool ") + input), 0);
        expectEndsCleanly(*player, chromium);
        std::filesystem::remove_all(dataFolder() + "/Logs");
    }
}

}  // namespace
}  // namespace quillora::testing
