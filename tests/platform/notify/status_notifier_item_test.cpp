// The tray icon and its menu on a panel, through the calls a Windows
// program makes (shellNotifyIcon, trackPopupMenu) with a window of the
// test's own, read and clicked with gdbus as a panel does. Each case runs
// on a private session bus with a recording watcher.
#include "platform/notify/status_notifier_item.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <tuple>
#include <utility>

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

// The pointer, as the window below takes it for a menu of its own.
constexpr int kPointerX = 77;
constexpr int kPointerY = 88;

// A window that answers a click on its icon with its menu, as the
// assistant's does (a middle click is no such click); a click is recorded
// once its menu was handed on.
std::intptr_t showMenuOnClick(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) {
    if (message == kCallback &&
        (lParam == kWmLButtonUp || lParam == kWmRButtonUp || lParam == kWmContextMenu)) {
        PopupMenu menu;
        menu.append(7, "Seven");
        (void)trackPopupMenu(menu, 0, kPointerX, kPointerY, window);
    }
    return record(window, message, wParam, lParam);
}

std::string property(const std::string& service, const std::string& name) {
    return gdbusCall(service, kItemPath, "org.freedesktop.DBus.Properties.Get", {kItem, name});
}

class StatusNotifierItemTest : public ::testing::Test {
  protected:
    StatusNotifierItemTest() = default;
    StatusNotifierItemTest(std::string_view windowClass, WindowProcedure procedure)
        : window_(windowClass, std::move(procedure)) {}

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

// A panel that draws no menu of its own asks the item for one with
// Activate or ContextMenu: the program's menu then opens as a dialog (a
// stand-in for xmessage that notes where) at the click, as the panel gives
// it, or at the pointer when the panel does not know.
class StatusNotifierItemMenuTest : public StatusNotifierItemTest {
  protected:
    StatusNotifierItemMenuTest()
        : StatusNotifierItemTest("Tray Menu Test Window", &showMenuOnClick) {}

    void SetUp() override {
        StatusNotifierItemTest::SetUp();
        testing::writeFile(temp_ / "xmessage",
                           "#!/bin/sh\nwhile [ $# -gt 0 ]; do\n"
                           "  [ \"$1\" = -geometry ] && echo \"$2\" >> '" +
                               dialogLog() + "'\n  shift\ndone\n");
        std::filesystem::permissions(temp_ / "xmessage", std::filesystem::perms::owner_all);
    }

    std::string dialogLog() const { return temp_ / "dialogs"; }

    // Where each dialog opened so far went, as its -geometry.
    std::vector<std::string> dialogs() const {
        std::istringstream lines(testing::readFile(dialogLog()));
        std::vector<std::string> found;
        for (std::string line; std::getline(lines, line);) found.push_back(line);
        return found;
    }

    // Calls `method` as a panel does and waits until the window handled the
    // click it became.
    void click(const std::string& service, const std::string& method, int x, int y,
               std::intptr_t event) {
        const std::size_t before = ReceivedMessages::instance().all().size();
        EXPECT_EQ(gdbusCall(service, kItemPath, std::string(kItem) + "." + method,
                            {std::to_string(x), std::to_string(y)}),
                  "()\n");
        EXPECT_TRUE(eventually([&] {
            const auto all = ReceivedMessages::instance().all();
            return all.size() > before && all.back() == Message(kCallback, kIconId, event);
        }));
    }

    testing::ScopedEnv path_{"PATH", temp_.path() + ":" + std::getenv("PATH")};
    testing::ScopedEnv display_{"DISPLAY", ":97"};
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
        {"SecondaryActivate", kWmMButtonUp},  // a middle click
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

TEST_F(StatusNotifierItemMenuTest, APanelsClickOpensTheMenuAtTheClick) {
    const std::string service = addIcon(u"Tip");
    ASSERT_NE(service, "");
    // A panel that reads the menu to draw it makes the window build it:
    // that shows no dialog, or such a panel would show two menus.
    ASSERT_EQ(testing::menuLabels(service, kMenuPath), std::vector<std::string>{"Seven"});
    // The window may note the message after the menu it built was answered.
    ASSERT_TRUE(eventually([&] {
        return ReceivedMessages::instance().has({kCallback, kIconId, kWmContextMenu});
    }));
    const struct {
        const char* method;
        int x;
        int y;
        std::intptr_t event;
        const char* where;  // nullptr: no dialog
    } cases[] = {
        {"Activate", 5, 6, kWmLButtonUp, "+5+6"},
        {"ContextMenu", 300, 40, kWmContextMenu, "+300+40"},
        {"SecondaryActivate", 5, 6, kWmMButtonUp, nullptr},
        {"Activate", 0, 0, kWmLButtonUp, "+77+88"},  // the panel does not know: the pointer
        {"ContextMenu", -1, -1, kWmContextMenu, "+77+88"},
        {"Activate", 0, 600, kWmLButtonUp, "+0+600"},  // the left edge is a place
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
        click(service, c.method, c.x, c.y, c.event);
        if (c.where != nullptr) expected.push_back(c.where);
        EXPECT_TRUE(eventually([&] { return dialogs().size() >= expected.size(); }));
        EXPECT_EQ(dialogs(), expected);
    }
    // The menu the clicks built is still the panel's too.
    EXPECT_EQ(testing::menuLabels(service, kMenuPath), std::vector<std::string>{"Seven"});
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
    EXPECT_FALSE(item.publishMenu({{1, "One"}}, window.window()).byPanel);

    testing::RecordingWatcher watcher(testing::sessionBusAddress());
    ASSERT_TRUE(watcher.started());
    ASSERT_TRUE(eventually([&] { return !watcher.items().empty(); }));
    EXPECT_EQ(property(watcher.items().front(), "Id"), "(<'quillora'>,)\n");
    EXPECT_TRUE(eventually([&] {
        return item.publishMenu({{1, "One"}}, window.window()).byPanel;
    }));
    ASSERT_TRUE(shellNotifyIcon(kNimDelete, data));
    EXPECT_FALSE(notify::StatusNotifierItem::instance().serves(window.window(), kIconId));
}

}  // namespace
}  // namespace quillora::platform
