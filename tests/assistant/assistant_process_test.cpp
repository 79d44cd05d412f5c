// The assistant as a real process: start-up rules, the command protocol, the
// tray's balloons, menu and quit, driven from outside.
#include <unistd.h>

#include <filesystem>

#include "browser/core/assistant_control.h"
#include "common/assistant_command.h"
#include "common/registry.h"
#include "platform/win32_error.h"
#include "platform/window/endpoint_folder.h"
#include "tests/assistant/assistant_process_fixture.h"
#include "tests/assistant/dialog_windows.h"
#include "tests/support/x_server.h"

namespace quillora::testing {
namespace {

constexpr const char* kDesktopKey = "Control Panel\\Desktop";
constexpr std::uint32_t kTrayCallback = platform::kWmUser + 1;

TEST_F(AssistantProcessTest, StartsWithWindowsOnlyWhenTheUserWantsIt) {
    const struct {
        const char* argument;
        std::optional<std::uint32_t> run;
        bool starts;
    } cases[] = {
        {"/onWindowsStart", 0, false},
        {"/onWindowsStart", 1, true},
        {"/onWindowsStart", std::nullopt, true},
        {"/onwindowsstart", 0, true},  // another letter case is no switch
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.argument) + " " + (c.run ? std::to_string(*c.run) : "missing"));
        if (c.run) {
            setDword(SettingsKey.data(), "RunAssistantWhenWindowsStart", *c.run);
        } else {
            ASSERT_EQ(deleteRegistryValue(RegistryHive::CurrentUser, SettingsKey,
                                          "RunAssistantWhenWindowsStart"),
                      ErrorCode::kSuccess);
        }
        auto assistant = startAssistant({c.argument});
        if (!c.starts) {
            EXPECT_EQ(assistant->waitForExit(), 0);
            EXPECT_EQ(window(), 0u);
            EXPECT_EQ(errors(1).find("tray:"), std::string::npos);
            EXPECT_FALSE(dword(kAssistantKey, "Activation").has_value());
            continue;
        }
        ASSERT_TRUE(eventually([&] { return window() != 0; }));
        quit(*assistant);
    }
}

TEST_F(AssistantProcessTest, ASecondAssistantEndsAtOnceAndTheFirstGoesOn) {
    auto first = startRunningAssistant();
    auto second = startAssistant();
    EXPECT_EQ(second->waitForExit(), 0);
    EXPECT_EQ(errors(2), "");
    EXPECT_EQ(sendAssistantCommand(4242, 0), ErrorCode::kSuccess);
    EXPECT_FALSE(first->waitForExit(std::chrono::milliseconds(0)).has_value());
    quit(*first);
}

TEST_F(AssistantProcessTest, QuitRemovesTheIconBeforeTheProcessEnds) {
    auto assistant = startRunningAssistant();
    // The window answers before the icon is added.
    EXPECT_TRUE(eventually([&] { return errors().find('\n') != std::string::npos; }));
    EXPECT_EQ(errors(), "tray: icon 1001 added: Quillora Assistant\n");
    quit(*assistant);
    EXPECT_EQ(errors(), "tray: icon 1001 added: Quillora Assistant\ntray: icon 1001 removed\n");
    EXPECT_EQ(window(), 0u);
    EXPECT_EQ(sendAssistantCommand(StopRotation, 0), ErrorCode::kNotFound);
}

TEST_F(AssistantProcessTest, AnAssistantKeyThatCannotBeMadeEndsTheStart) {
    std::filesystem::create_directories(temp_ / "registry");
    writeFile(temp_ / "registry/HKEY_CURRENT_USER.reg", "not a hive\n");
    auto assistant = startAssistant();
    EXPECT_EQ(assistant->waitForExit(), 1);
    EXPECT_NE(errors().find("unable to create registry under current user"), std::string::npos);
    EXPECT_EQ(window(), 0u);
}

TEST_F(AssistantProcessTest, StartRotationWritesTheIntervalThenTheActivationOnlyWhenOff) {
    auto assistant = startRunningAssistant();
    command(StartRotation, 600);
    EXPECT_EQ(dword(kAssistantKey, "IntervalSeconds"), 600u);
    EXPECT_EQ(dword(kAssistantKey, "Activation"), 1u);
    EXPECT_TRUE(lastBalloonBecomes("Rotate Wallpaper Every:10 Minutes"));
    EXPECT_EQ(balloons().back().title, "Quillora Assistant");
    command(StartRotation, 900);  // already on: nothing, not even the interval
    command(StartRotation, 0);
    EXPECT_EQ(dword(kAssistantKey, "IntervalSeconds"), 600u);
    command(StopRotation, 0);
    EXPECT_EQ(dword(kAssistantKey, "Activation"), 0u);
    EXPECT_TRUE(lastBalloonBecomes("Wallpaper rotation deactivated"));
    command(StopRotation, 0);   // already off: nothing written
    command(StartRotation, 0);  // 0 keeps the stored interval
    EXPECT_EQ(dword(kAssistantKey, "IntervalSeconds"), 600u);
    EXPECT_EQ(dword(kAssistantKey, "Activation"), 1u);
    quit(*assistant);
}

TEST_F(AssistantProcessTest, IntervalAndOddRecordsChangeOnlyWhatTheyShould) {
    auto assistant = startRunningAssistant();
    command(SetRotationInterval, 0);
    EXPECT_FALSE(dword(kAssistantKey, "IntervalSeconds").has_value());
    command(4242, 77);
    EXPECT_FALSE(dword(kAssistantKey, "IntervalSeconds").has_value());
    // A record of 12 bytes holding a valid command is still the wrong size.
    const std::int32_t twelve[3] = {SetRotationInterval, 300, 0};
    const platform::CopyDataStruct data{0, sizeof twelve, twelve};
    EXPECT_EQ(send(platform::kWmCopyData, 0, reinterpret_cast<std::intptr_t>(&data)), 0);
    const platform::CopyDataStruct none{0, 0, nullptr};
    EXPECT_EQ(send(platform::kWmCopyData, 0, reinterpret_cast<std::intptr_t>(&none)), 0);
    EXPECT_FALSE(dword(kAssistantKey, "IntervalSeconds").has_value());
    command(SetRotationInterval, 120);  // written while rotation is off too
    EXPECT_EQ(dword(kAssistantKey, "IntervalSeconds"), 120u);
    EXPECT_FALSE(dword(kAssistantKey, "Activation").has_value());
    quit(*assistant);
}

TEST_F(AssistantProcessTest, ApplyFillStyleWritesTheStyleAndNothingElse) {
    setText(kDesktopKey, "TileWallpaper", "1");
    auto assistant = startRunningAssistant();
    // Rotation off at start-up removes the wallpaper; let that settle first.
    ASSERT_TRUE(eventually([&] { return text(kDesktopKey, "Wallpaper") == ""; }));
    command(ApplyFillStyle, 0);
    EXPECT_EQ(text(kDesktopKey, "WallpaperStyle"), "10");
    EXPECT_EQ(text(kDesktopKey, "TileWallpaper"), "1");
    EXPECT_EQ(text(kDesktopKey, "Wallpaper"), "");
    quit(*assistant);
}

// A click on a notice starts Quillora with "--src=assistant". (Which
// balloons a click opens Quillora for is pinned by the tray's own tests.)
TEST_F(AssistantProcessTest, NoticesShowBalloonsWhoseClickOpensQuillora) {
    installMainProgram();
    const std::string started = installFolder() + "/browser/arguments.txt";
    auto assistant = startRunningAssistant();
    command(NotifyNewContent, 1);
    const auto content = balloonNumber(1);
    ASSERT_TRUE(content.has_value());
    EXPECT_EQ(content->text, "New content available");
    EXPECT_EQ(content->title, "Quillora Assistant");
    EXPECT_EQ(content->appName, "Quillora Assistant");
    // The server shows the program's icon and finds its desktop entry.
    EXPECT_EQ(content->icon, "quillora");
    EXPECT_EQ(content->desktopEntry, "quillora");
    click(content->id);
    ASSERT_TRUE(eventually([&] { return readFile(started) == "run\n--src=assistant\n"; }));
    command(NotifyNewClient, 0);
    const auto client = balloonNumber(2);
    ASSERT_TRUE(client.has_value());
    EXPECT_EQ(client->text, "New client available, click here to update");
    click(client->id);
    EXPECT_TRUE(eventually(
        [&] { return readFile(started) == "run\n--src=assistant\nrun\n--src=assistant\n"; }));
    quit(*assistant);
}

TEST_F(AssistantProcessTest, MenuItemsAndCommandsFromOutside) {
    installMainProgram();
    const struct {
        const char* version;
        const char* menu;
    } cases[] = {
        {"6.1", "menu: Open Quillora | Start/Stop Rotation | Quit\n"},
        {"10.0", "menu: Open Quillora | Quit\n"},
    };
    int start = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto assistant = startRunningAssistant({{"QUILLORA_OS_VERSION", c.version}});
        ++start;
        for (std::intptr_t event : {0x7B, 0x202, 0x205}) {  // context menu, left and right up
            send(kTrayCallback, 1001, event);
        }
        const std::string head = "tray: icon 1001 added: Quillora Assistant\n";
        EXPECT_EQ(errors(start), head + c.menu + c.menu + c.menu);
        send(kTrayCallback, 1001, 0x200);  // a mouse move shows nothing
        EXPECT_EQ(errors(start), head + c.menu + c.menu + c.menu);
        quit(*assistant);
    }
    auto assistant = startRunningAssistant();
    send(platform::kWmCommand, 1003, 0);
    EXPECT_EQ(dword(kAssistantKey, "Activation"), 1u);
    send(platform::kWmCommand, 1005, 0);
    EXPECT_TRUE(eventually([&] {
        return readFile(installFolder() + "/browser/arguments.txt") == "run\n--src=assistant\n";
    }));
    quit(*assistant);
}

// Every write to the key is a change, as Windows signals it: the same
// interval written again is reloaded and shown again.
TEST_F(AssistantProcessTest, TheSameIntervalWrittenAgainIsShownAgain) {
    setDword(kAssistantKey, "Activation", 1);
    setDword(kAssistantKey, "IntervalSeconds", 600);
    auto assistant = startRunningAssistant({{"QUILLORA_OS_VERSION", "10.0"}});
    for (std::size_t written = 1; written <= 2; ++written) {
        SCOPED_TRACE(written);
        command(SetRotationInterval, 600);
        const auto balloon = balloonNumber(written);
        ASSERT_TRUE(balloon.has_value());
        EXPECT_EQ(balloon->text, "Rotate Wallpaper Every:10 Minutes");
    }
    quit(*assistant);
}

// With a display the menu opens at the cursor, its bottom edge at the
// cursor's height; while it is open the assistant handles what arrives, and
// the item chosen arrives as its command.
TEST_F(AssistantProcessTest, TheMenuOpensAtTheCursorAndBlocksNothing) {
    XServer x;
    ASSERT_TRUE(x.running());
    ASSERT_EQ(x.run("xdotool mousemove 400 300"), 0);
    auto assistant =
        startRunningAssistant({{"DISPLAY", x.display()}, {"QUILLORA_MESSAGE_BOX_TIMEOUT", "30"}});
    send(kTrayCallback, 1001, 0x205);  // a right click on the icon

    DialogWindows menu;
    ASSERT_TRUE(eventually([&] {
        menu = findDialog(x.display(), "xmessage");
        return menu.dialog != 0 && menu.buttonCentres.size() == 3;
    })) << "the menu is open once the click was handled";
    EXPECT_EQ(menu.where.x, 400);
    EXPECT_EQ(menu.where.y + menu.where.height + 2 * menu.where.border_width, 300);

    command(SetRotationInterval, 120);
    EXPECT_EQ(dword(kAssistantKey, "IntervalSeconds"), 120u);
    EXPECT_NE(findDialog(x.display(), "xmessage").dialog, 0u) << "still open";

    // A second click elsewhere opens the menu anew there: one menu at a time.
    ASSERT_EQ(x.run("xdotool mousemove 600 500"), 0);
    send(kTrayCallback, 1001, 0x205);
    ASSERT_TRUE(eventually([&] {
        menu = findDialog(x.display(), "xmessage");
        return menu.count == 1 && menu.where.x == 600 && menu.buttonCentres.size() == 3;
    }));

    // Open Quillora | Start/Stop Rotation | Quit: the last one ends it.
    ASSERT_EQ(x.run(clickCommand(menu.buttonCentres.back())), 0);
    EXPECT_EQ(assistant->waitForExit(), 0);
    EXPECT_NE(errors().find("tray: icon 1001 removed"), std::string::npos);
}

TEST_F(AssistantProcessTest, WindowMessagesOtherThanQuitKeepItRunning) {
    auto assistant = startRunningAssistant();
    const std::uintptr_t scClose = 0xF060 | 0x3;  // low four bits do not count
    for (std::uint32_t message :
         {platform::kWmClose, platform::kWmSysCommand, platform::kWmActivate,
          platform::registerWindowMessage("TaskbarCreated")}) {
        SCOPED_TRACE(message);
        EXPECT_EQ(send(message, scClose, 0), 0);
    }
    EXPECT_EQ(sendAssistantCommand(4242, 0), ErrorCode::kSuccess);
    // WM_ACTIVATE adds the icon again: Windows refuses that for an icon that
    // is there, so no second "added" line.
    EXPECT_EQ(errors(), "tray: icon 1001 added: Quillora Assistant\n");
    send(platform::kWmDestroy, 0, 0);
    EXPECT_EQ(assistant->waitForExit(), 0);
    EXPECT_EQ(errors(), "tray: icon 1001 added: Quillora Assistant\ntray: icon 1001 removed\n");
}

// Without XDG_RUNTIME_DIR the window folder lies in the shared temporary
// folder, where another user may have taken every name that could be
// guessed: the assistant's endpoint goes to a private folder of a drawn name
// all the same, and the user's other programs (here the test) find it there.
TEST_F(AssistantProcessTest, WindowFolderNamesAnotherUserTookFirstDoNotStopTheAssistant) {
    const std::string taken = temp_ / ("tmp/quillora-" + std::to_string(::geteuid()));
    std::filesystem::create_directories(temp_ / "tmp");
    for (int i = 0; i <= 15; ++i) writeFile(i == 0 ? taken : taken + "-" + std::to_string(i), "");
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv temporary("TMPDIR", temp_ / "tmp");

    auto assistant = startRunningAssistant();
    std::string folder;
    ASSERT_EQ(platform::window::endpointFolder(folder), platform::kErrorSuccess);
    EXPECT_TRUE(folder.starts_with(taken + "-") && folder.size() == taken.size() + 7) << folder;
    EXPECT_TRUE(std::filesystem::exists(folder + "/Quillora%20Assistant"));
    EXPECT_EQ(sendAssistantCommand(4242, 0), ErrorCode::kSuccess);
    EXPECT_EQ(errors().find("is not used for window messages"), std::string::npos) << errors();
    quit(*assistant);
}

}  // namespace
}  // namespace quillora::testing
