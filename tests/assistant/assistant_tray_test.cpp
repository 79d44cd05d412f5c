/*
 * Tests the assistant's tray icon through its message handler and its balloon calls, without a
 * real window for balloons. The fixture gives each test a tray wired both ways to a wallpaper
 * rotator on a sandboxed registry, and an open callback that counts its calls. Tests drive the
 * tray with settings-changed, tray-callback and command messages, or call showBalloon and
 * notifyError directly. They then read back the icon record and the last balloon kind to see what
 * the tray would show.
 */
#include "assistant/assistant_tray.h"

#include <gtest/gtest.h>

#include "assistant/wallpaper_rotator.h"
#include "common/text.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"

namespace quillora::assistant {
namespace {

namespace p = platform;
using testing::RegistrySandbox;
using testing::ScopedEnv;
using testing::TempFolder;

class TestTray : public AssistantTray {};

// A tray of the test's own (not the process's singleton) with a rotator on a
// registry of the test's own. No window: balloons only change the record.
class AssistantTrayTest : public ::testing::Test {
  protected:
    AssistantTrayTest() {
        tray_->setRotator(rotator_);
        // Each call bumps opened_, which the tests reset and compare to see whether a message
        // opened Quillora.
        tray_->setOpenCallback([this] { ++opened_; });
    }
    // Detaches the rotator from the tray before the members are destroyed, since the rotator was
    // built holding tray_.
    ~AssistantTrayTest() override { tray_->setRotator(nullptr); }

    // The record keeps UTF-16 text; converting it lets the checks compare against the narrow
    // literals.
    std::string balloonText() const { return wideToUtf8(tray_->iconRecord().szInfo); }

    RegistrySandbox registry_;
    TempFolder temp_;
    // The runtime directory lives in the temporary folder, the session bus address is unset and
    // the locale is fixed for the test's duration; the expected balloon texts below are English.
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", temp_.path()};
    ScopedEnv noBus_{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    ScopedEnv language_{"LC_ALL", "en_US.UTF-8"};
    // tray_ must stay declared before rotator_, because rotator_'s initializer reads tray_.
    std::shared_ptr<TestTray> tray_ = std::make_shared<TestTray>();
    std::shared_ptr<WallpaperRotator> rotator_ = std::make_shared<WallpaperRotator>(tray_);
    int opened_ = 0;
};

TEST_F(AssistantTrayTest, TheIconRecordIsFilledAsTheShellExpects) {
    const AssistantTray::InitResult started = tray_->init();
    ASSERT_TRUE(started.ready);
    const p::NotifyIconData icon = tray_->iconRecord();
    // The size, flags, callback message and info flags are compared as fixed numbers, so any
    // change to how init fills the record shows here.
    EXPECT_EQ(icon.cbSize, 956u);
    EXPECT_EQ(icon.hWnd, tray_->window());
    EXPECT_NE(icon.hWnd, 0u);
    EXPECT_EQ(icon.uID, 1001u);
    EXPECT_EQ(icon.uFlags, 0x17u);
    EXPECT_EQ(icon.uCallbackMessage, 1025u);
    EXPECT_EQ(icon.hIcon, 101u);
    EXPECT_EQ(std::u16string(icon.szTip), u"Quillora Assistant");
    EXPECT_EQ(std::u16string(icon.szInfoTitle), u"Quillora Assistant");
    EXPECT_EQ(std::u16string(icon.szInfo), u"");
    EXPECT_EQ(icon.uTimeoutOrVersion, 15000u);
    EXPECT_EQ(icon.dwInfoFlags, 0x11u);
    // A second tray cannot have the class, nor a window of it.
    TestTray second;
    EXPECT_FALSE(second.init().ready);
    // Succeeding here shows init made a real window, which the test releases itself.
    EXPECT_EQ(p::destroyWindow(tray_->window()), platform::kErrorSuccess);
}

TEST_F(AssistantTrayTest, SettingsChangesShowTheIntervalLabelOrNothing) {
    // toggleActivation returns the new state: true here means rotation is now on, and the false
    // further down means it went off.
    ASSERT_TRUE(rotator_->toggleActivation());
    const std::pair<std::int32_t, const char*> cases[] = {
        {60, "Rotate Wallpaper Every:1 Minute"},     {600, "Rotate Wallpaper Every:10 Minutes"},
        {1800, "Rotate Wallpaper Every:30 Minutes"}, {3600, "Rotate Wallpaper Every:1 Hour"},
        {21600, "Rotate Wallpaper Every:6 Hours"},   {86400, "Rotate Wallpaper Every:1 Day"},
    };
    // Each supported interval has its own label, shown in a rotation-on balloon when the settings
    // change.
    for (const auto& [seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        rotator_->setInterval(seconds);
        tray_->handleMessage(SettingsChangedMessage, 0, 0);
        EXPECT_EQ(tray_->lastBalloonKind(), RotationOnBalloon);
        EXPECT_EQ(balloonText(), text);
    }
    // A balloon is put up first so the check below can see that nothing replaced it.
    tray_->showBalloon(NewContentBalloon, "earlier");
    rotator_->setInterval(120);  // no label: no balloon
    tray_->handleMessage(SettingsChangedMessage, 0, 0);
    EXPECT_EQ(tray_->lastBalloonKind(), NewContentBalloon);
    EXPECT_EQ(balloonText(), "earlier");
    // Once rotation is off, a settings change shows the off balloon whatever the interval.
    ASSERT_FALSE(rotator_->toggleActivation());
    tray_->handleMessage(SettingsChangedMessage, 0, 0);
    EXPECT_EQ(tray_->lastBalloonKind(), RotationOffBalloon);
    EXPECT_EQ(balloonText(), "Wallpaper rotation deactivated");
}

TEST_F(AssistantTrayTest, OnlyAClickOnANoticeOpensQuillora) {
    const struct {
        BalloonKind kind;
        std::uintptr_t icon;
        std::intptr_t event;
        int opens;
    } cases[] = {
        {ErrorBalloon, 1001, p::kNinBalloonUserClick, 0},
        {RotationOnBalloon, 1001, p::kNinBalloonUserClick, 0},
        {RotationOffBalloon, 1001, p::kNinBalloonUserClick, 0},
        {NewClientBalloon, 1001, p::kNinBalloonUserClick, 1},
        {NewContentBalloon, 1001, p::kNinBalloonUserClick, 1},
        {NewContentBalloon, 1002, p::kNinBalloonUserClick, 0},
        {NewContentBalloon, 1001, 0x200, 0},  // a mouse move
    };
    // Only the new-client and new-content balloons open Quillora, and only on a balloon click for
    // icon 1001; the same click reported for icon 1002, or a mouse move, opens nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        opened_ = 0;
        tray_->showBalloon(c.kind, "text");
        // The handler returns 0 in every case, whether or not it opened anything.
        EXPECT_EQ(tray_->handleMessage(TrayCallbackMessage, c.icon, c.event), 0);
        EXPECT_EQ(opened_, c.opens);
    }
    // With no callback set, a click that would open still returns 0 and calls nothing.
    tray_->setOpenCallback(nullptr);
    EXPECT_EQ(tray_->handleMessage(TrayCallbackMessage, 1001, p::kNinBalloonUserClick), 0);
}

TEST_F(AssistantTrayTest, ErrorCodesHaveTheirTexts) {
    const std::pair<int, const char*> cases[] = {
        {1, "Fail to update wallpaper rotation frequency"},
        {2, "Fail to activate or deactivate wallpaper rotation"},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        // The qualified call reaches AssistantTray's own notifyError without virtual dispatch.
        tray_->AssistantTray::notifyError(code);
        EXPECT_EQ(tray_->lastBalloonKind(), ErrorBalloon);
        EXPECT_EQ(balloonText(), text);
    }
    tray_->showBalloon(NewClientBalloon, "before");
    // An unknown code shows no balloon, so the earlier one stays the last.
    tray_->AssistantTray::notifyError(3);
    EXPECT_EQ(tray_->lastBalloonKind(), NewClientBalloon);
}

TEST_F(AssistantTrayTest, MenuCommandsByTheirLowWord) {
    // The high word is set to show that only the low word picks the command: 1003 switches
    // rotation on, 1005 opens Quillora, and 1004 does neither.
    EXPECT_EQ(tray_->handleMessage(p::kWmCommand, 0x10000 | 1003, 0), 0);
    EXPECT_TRUE(rotator_->isActive());
    EXPECT_EQ(tray_->handleMessage(p::kWmCommand, 1005, 0), 0);
    EXPECT_EQ(opened_, 1);
    EXPECT_EQ(tray_->handleMessage(p::kWmCommand, 1004, 0), 0);
    EXPECT_EQ(opened_, 1);
    EXPECT_TRUE(rotator_->isActive());
    EXPECT_EQ(tray_->handleMessage(p::kWmCommand, 1002, 0), 0);
    // Command 1002 empties the icon flags and posts a quit whose wParam is 0, which getMessage
    // reports by returning false.
    EXPECT_EQ(tray_->iconRecord().uFlags, 0u);
    p::Message quit;
    EXPECT_FALSE(p::getMessage(quit));
    EXPECT_EQ(quit.wParam, 0u);
}

}  // namespace
}  // namespace quillora::assistant
