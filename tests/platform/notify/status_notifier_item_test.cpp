// The tray icon and its menu on a panel, through the calls a Windows
// program makes (shellNotifyIcon, trackPopupMenu) with a window of the
// test's own, read and clicked with gdbus as a panel does. Each case runs
// on a private session bus with a recording watcher.
#include "platform/notify/status_notifier_item.h"

#include <algorithm>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/notify/notify_icon.h"
#include "platform/notify/popup_menu.h"
#include "tests/platform/notify/gdbus_call.h"
#include "tests/platform/notify/received_messages.h"
#include "tests/platform/notify/recording_watcher.h"
#include "tests/support/background_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_thread.h"

namespace quillora::platform {
namespace {

using testing::eventually;
using testing::gdbusCall;
using testing::Message;
using testing::ReceivedMessages;

constexpr std::uint32_t kCallback = kWmUser + 1;
constexpr std::uint32_t kIconId = 1001;
constexpr const char* kItem = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenu = "com.canonical.dbusmenu";
constexpr const char* kMenuPath = "/MenuBar";

std::intptr_t record(WindowHandle, std::uint32_t message, std::uintptr_t wParam,
                     std::intptr_t lParam) {
    if (message == kCallback || message == kWmCommand) {
        ReceivedMessages::instance().add({message, wParam, lParam});
    }
    return 0;
}

std::string property(const std::string& service, const std::string& name) {
    return gdbusCall(service, kItemPath, "org.freedesktop.DBus.Properties.Get", {kItem, name});
}

class StatusNotifierItemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(watcher_.started());
        ASSERT_NE(window_.window(), 0u);
    }

    NotifyIconData icon(std::u16string_view tip) const {
        NotifyIconData data;
        data.cbSize = kNotifyIconDataSize;
        data.hWnd = window_.window();
        data.uID = kIconId;
        data.uFlags = kNifMessage | kNifIcon | kNifTip;
        data.uCallbackMessage = kCallback;
        std::copy(tip.begin(), tip.end(), data.szTip);
        return data;
    }

    // Adds the icon and waits for it to register; its bus name, or empty.
    std::string addIcon(std::u16string_view tip) {
        if (!shellNotifyIcon(kNimAdd, icon(tip))) return {};
        if (!eventually([&] { return !watcher_.items().empty(); })) return {};
        return watcher_.items().front();
    }

    // Windows live in the runtime folder: one of the case's own, so cases
    // run side by side.
    testing::TempFolder temp_;
    testing::ScopedEnv runtime_{"XDG_RUNTIME_DIR", temp_.path()};
    testing::RecordingWatcher watcher_{testing::sessionBusAddress()};
    testing::WindowThread window_{"Tray Test Window", &record};
};

TEST_F(StatusNotifierItemTest, TheTipFollowsTheIconRecordAndDeleteLeavesTheBus) {
    const std::string service = addIcon(u"First tip");
    ASSERT_NE(service, "");
    EXPECT_EQ(property(service, "Title"), "(<'First tip'>,)\n");
    NotifyIconData changed = icon(u"Second tip");
    ASSERT_TRUE(shellNotifyIcon(kNimModify, changed));
    EXPECT_TRUE(eventually([&] { return property(service, "Title") == "(<'Second tip'>,)\n"; }));
    changed = icon(u"Ignored tip");
    changed.uFlags = kNifMessage;  // without kNifTip the tip stays
    ASSERT_TRUE(shellNotifyIcon(kNimModify, changed));
    EXPECT_EQ(property(service, "Title"), "(<'Second tip'>,)\n");
    ASSERT_TRUE(shellNotifyIcon(kNimDelete, icon(u"")));
    EXPECT_EQ(property(service, "Title").rfind("failed: ", 0), 0u);
    EXPECT_FALSE(notify::StatusNotifierItem::instance().serves(window_.window(), kIconId));
}

TEST_F(StatusNotifierItemTest, ThePanelsClicksReachTheIconsWindow) {
    const std::string service = addIcon(u"Tip");
    ASSERT_NE(service, "");
    const struct {
        const char* method;
        std::intptr_t event;
    } cases[] = {
        {"Activate", kWmLButtonUp},
        {"SecondaryActivate", kWmLButtonUp},
        {"ContextMenu", kWmContextMenu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const std::size_t before = ReceivedMessages::instance().all().size();
        EXPECT_EQ(gdbusCall(service, kItemPath, std::string(kItem) + "." + c.method, {"5", "6"}),
                  "()\n");
        ASSERT_TRUE(eventually([&] { return ReceivedMessages::instance().all().size() > before; }));
        EXPECT_EQ(ReceivedMessages::instance().all().back(), Message(kCallback, kIconId, c.event));
    }
}

TEST_F(StatusNotifierItemTest, MenuEventsBecomeTheOwnersCommands) {
    const std::string service = addIcon(u"Tip");
    ASSERT_NE(service, "");
    PopupMenu menu;
    menu.append(7, "Seven");
    menu.append(9, "Nine");
    ASSERT_TRUE(trackPopupMenu(menu, kTpmBottomAlign, 0, 0, window_.window()));
    ASSERT_TRUE(eventually([&] {
        return testing::menuLabels(service, kMenuPath) == std::vector<std::string>{"Seven", "Nine"};
    }));
    const struct {
        int id;
        const char* event;
        bool known;
    } cases[] = {
        {9, "hovered", true},  // not a click: no command
        {9, "clicked", true},
        {7, "clicked", true},
        {5, "clicked", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.event);
        const std::string reply = gdbusCall(service, kMenuPath, std::string(kMenu) + ".Event",
                                            {std::to_string(c.id), c.event, "<''>", "0"});
        EXPECT_EQ(reply == "()\n", c.known) << reply;
    }
    const std::vector<Message> expected = {{kWmCommand, 9, 0}, {kWmCommand, 7, 0}};
    ASSERT_TRUE(
        eventually([&] { return ReceivedMessages::instance().all().size() >= expected.size(); }));
    EXPECT_EQ(ReceivedMessages::instance().all(), expected);
    // A group: the unknown ids come back, the known ones are clicked.
    EXPECT_EQ(gdbusCall(service, kMenuPath, std::string(kMenu) + ".EventGroup",
                        {"[(7, 'clicked', <0>, 0), (12, 'clicked', <0>, 0)]"}),
              "([12],)\n");
    EXPECT_TRUE(eventually([&] { return ReceivedMessages::instance().all().size() == 3; }));
}

// A panel that asks for the menu before any click makes the window build
// it; a window that does not leaves the menu empty after a short wait.
TEST_F(StatusNotifierItemTest, AskingForAMenuNotYetBuiltAsksTheWindow) {
    const std::string service = addIcon(u"Tip");
    ASSERT_NE(service, "");
    const std::string layout =
        gdbusCall(service, kMenuPath, std::string(kMenu) + ".GetLayout", {"0", "-1", "[]"});
    EXPECT_NE(layout.find(", (0, {'children-display': <'submenu'>}, @av []))\n"), std::string::npos)
        << layout;
    EXPECT_TRUE(ReceivedMessages::instance().has({kCallback, kIconId, kWmContextMenu}));
    EXPECT_EQ(gdbusCall(service, kMenuPath, std::string(kMenu) + ".AboutToShow", {"0"}),
              "(false,)\n");
    EXPECT_EQ(gdbusCall(service, kMenuPath, std::string(kMenu) + ".AboutToShowGroup", {"[0, 3]"}),
              "(@ai [], [3])\n");
    const struct {
        const char* name;
        const char* value;
    } properties[] = {{"Version", "(<uint32 3>,)\n"}, {"Status", "(<'normal'>,)\n"}};
    for (const auto& p : properties) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(
            gdbusCall(service, kMenuPath, "org.freedesktop.DBus.Properties.Get", {kMenu, p.name}),
            p.value);
    }
}

// A panel started with the session may come after the program: until it
// does the item waits on the bus under its name, and it registers as soon as
// a watcher takes the name.
TEST(StatusNotifierItemWithoutWatcherTest, TheItemWaitsForAWatcherAndRegistersWithIt) {
    testing::TempFolder temp;
    testing::ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path());
    testing::WindowThread window("Tray Test Window", &record);
    NotifyIconData data;
    data.hWnd = window.window();
    data.uID = kIconId;
    data.uFlags = kNifTip;
    ASSERT_TRUE(shellNotifyIcon(kNimAdd, data));
    EXPECT_TRUE(notify::StatusNotifierItem::instance().serves(window.window(), kIconId));
    const std::string names = gdbusCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                        "org.freedesktop.DBus.ListNames", {});
    EXPECT_NE(names.find(kItem), std::string::npos) << names;
    // No panel would show a menu: the window shows its own.
    auto& item = notify::StatusNotifierItem::instance();
    EXPECT_FALSE(item.publishMenu({{1, "One"}}, window.window()));

    testing::RecordingWatcher watcher(testing::sessionBusAddress());
    ASSERT_TRUE(watcher.started());
    ASSERT_TRUE(eventually([&] { return !watcher.items().empty(); }));
    EXPECT_EQ(property(watcher.items().front(), "Id"), "(<'quillora'>,)\n");
    EXPECT_TRUE(eventually([&] { return item.publishMenu({{1, "One"}}, window.window()); }));
    ASSERT_TRUE(shellNotifyIcon(kNimDelete, data));
    EXPECT_FALSE(notify::StatusNotifierItem::instance().serves(window.window(), kIconId));
}

}  // namespace
}  // namespace quillora::platform
