// The assistant's tray icon as a panel sees it: a StatusNotifierItem that
// registers with the session bus's watcher, read and clicked from outside
// with gdbus as a panel would, its menu over the D-Bus menu protocol.
#include <chrono>
#include <memory>
#include <thread>

#include "browser/core/assistant_control.h"
#include "tests/assistant/assistant_process_fixture.h"
#include "tests/assistant/dialog_windows.h"
#include "tests/platform/notify/gdbus_call.h"
#include "tests/platform/notify/recording_watcher.h"
#include "tests/support/x_server.h"

namespace quillora::testing {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItem = "org.kde.StatusNotifierItem";
constexpr const char* kMenu = "com.canonical.dbusmenu";

class TrayIconProcessTest : public AssistantProcessTest {
  protected:
    void SetUp() override {
        AssistantProcessTest::SetUp();
        ASSERT_TRUE(watcher_->started());
    }

    // Starts an assistant and waits for its icon to register; its bus name
    // (empty when it did not register).
    std::string startWithIcon(std::unique_ptr<BackgroundProcess>& assistant,
                              const Environment& extra = {}) {
        const std::size_t before = watcher_->items().size();
        assistant = startRunningAssistant(extra);
        if (!eventually([&] { return watcher_->items().size() > before; })) return {};
        return watcher_->items().back();
    }

    static std::string call(const std::string& service, const std::string& path,
                            const std::string& method, const std::vector<std::string>& arguments) {
        return gdbusCall(service, path, method, arguments);
    }

    static std::string property(const std::string& service, const std::string& name) {
        return call(service, kItemPath, "org.freedesktop.DBus.Properties.Get", {kItem, name});
    }

    static std::vector<std::string> menuLabels(const std::string& service) {
        return testing::menuLabels(service, "/MenuBar");
    }

    static std::string clickItem(const std::string& service, int id) {
        return call(service, "/MenuBar", std::string(kMenu) + ".Event",
                    {std::to_string(id), "clicked", "<0>", "0"});
    }

    std::unique_ptr<RecordingWatcher> watcher_ =
        std::make_unique<RecordingWatcher>(sessionBusAddress());
};

TEST_F(TrayIconProcessTest, TheIconRegistersWithItsNameTipAndStatus) {
    std::unique_ptr<BackgroundProcess> assistant;
    const std::string service = startWithIcon(assistant);
    ASSERT_NE(service, "");
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"IconName", "(<'quillora'>,)\n"},
        {"Status", "(<'Active'>,)\n"},
        {"Category", "(<'ApplicationStatus'>,)\n"},
        {"Title", "(<'Quillora Assistant'>,)\n"},
        {"ItemIsMenu", "(<true>,)\n"},
        {"Menu", "(<objectpath '/MenuBar'>,)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(property(service, c.name), c.value);
    }
    const std::string tip = property(service, "ToolTip");
    EXPECT_NE(tip.find("'Quillora Assistant', '')"), std::string::npos) << tip;
    // The pixels for a panel without the icon theme: a 16 x 16 image has
    // 1024 bytes, and some of them opaque.
    const std::string pixmap = property(service, "IconPixmap");
    EXPECT_EQ(pixmap.rfind("(<[(16, 16, [byte 0x", 0), 0u) << pixmap.substr(0, 80);
    EXPECT_NE(pixmap.find("0xff"), std::string::npos);
    quit(*assistant);
}

TEST_F(TrayIconProcessTest, APanelReadsTheMenuBeforeAnyClick) {
    const struct {
        const char* osVersion;
        std::vector<std::string> labels;
    } cases[] = {
        {"6.1", {"Open Quillora", "Start/Stop Rotation", "Quit"}},
        {"10.0", {"Open Quillora", "Quit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.osVersion);
        std::unique_ptr<BackgroundProcess> assistant;
        const std::string service =
            startWithIcon(assistant, {{"QUILLORA_OS_VERSION", c.osVersion}});
        ASSERT_NE(service, "");
        EXPECT_EQ(menuLabels(service), c.labels);
        quit(*assistant);
    }
}

// Activating the icon is the click of a Windows icon: the window builds its
// menu (the line on standard error shows it was built), which also goes to
// the panel. A middle click (SecondaryActivate) builds none, as on Windows;
// the click after it shows that by adding one line, not two.
TEST_F(TrayIconProcessTest, ClicksBuildTheMenuExceptTheMiddleOne) {
    const struct {
        const char* method;
        bool builds;
    } cases[] = {{"Activate", true}, {"SecondaryActivate", false}, {"ContextMenu", true}};
    std::unique_ptr<BackgroundProcess> assistant;
    const std::string service = startWithIcon(assistant);
    ASSERT_NE(service, "");
    std::string expected = errors();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(call(service, kItemPath, std::string(kItem) + "." + c.method, {"10", "20"}),
                  "()\n");
        if (!c.builds) continue;
        expected += "menu: Open Quillora | Start/Stop Rotation | Quit\n";
        EXPECT_TRUE(eventually([&] { return errors() == expected; })) << errors();
    }
    EXPECT_EQ(menuLabels(service).size(), 3u);
    quit(*assistant);
}

// Panels that draw no menu themselves (LXQt's, MATE's, Plasma's, Cinnamon's
// status icons) call Activate for a left click and ContextMenu for a right
// one, with the click's point: the assistant's menu opens there, from the
// panel's edge of the screen (1280 x 800) towards its middle, or at the
// pointer, its bottom edge there, when the panel sends no point. Choosing
// from it works as from any menu.
TEST_F(TrayIconProcessTest, APanelsClickOpensTheMenuWhereItWas) {
    XServer x;
    ASSERT_TRUE(x.running());
    ASSERT_EQ(x.run("xdotool mousemove 400 300"), 0);
    std::unique_ptr<BackgroundProcess> assistant;
    const std::string service = startWithIcon(
        assistant, {{"DISPLAY", x.display()}, {"QUILLORA_MESSAGE_BOX_TIMEOUT", "30"}});
    ASSERT_NE(service, "");
    const struct {
        const char* method;
        int x;
        int y;
        int cornerX;  // the menu's corner that is there
        int cornerY;
        bool right;
        bool bottom;
    } cases[] = {
        {"Activate", 1200, 780, 1200, 780, true, true},    // a bottom panel's right end
        {"ContextMenu", 1200, 20, 1200, 20, true, false},  // a top panel's
        {"Activate", 30, 25, 30, 25, false, false},        // a top panel's left end
        {"ContextMenu", 200, 700, 200, 700, false, true},  // a bottom panel's
        {"Activate", 0, 0, 400, 300, false, true},         // no point: the pointer
    };
    DialogWindows menu;
    const auto cornerAt = [&](const auto& c) {
        const XWindowAttributes& at = menu.where;
        const int border = 2 * at.border_width;
        return (c.right ? at.x + at.width + border : at.x) == c.cornerX &&
               (c.bottom ? at.y + at.height + border : at.y) == c.cornerY;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(call(service, kItemPath, std::string(kItem) + "." + c.method,
                       {std::to_string(c.x), std::to_string(c.y)}),
                  "()\n");
        EXPECT_TRUE(eventually([&] {
            menu = findDialog(x.display(), "xmessage");
            return menu.count == 1 && cornerAt(c) && menu.buttonCentres.size() == 3;
        })) << menu.count
            << " at " << menu.where.x << "," << menu.where.y << " size " << menu.where.width << "x"
            << menu.where.height;
    }
    ASSERT_EQ(menu.buttonCentres.size(), 3u);
    ASSERT_EQ(x.run(clickCommand(menu.buttonCentres.back())), 0);
    EXPECT_EQ(assistant->waitForExit(), 0);
    EXPECT_NE(errors().find("tray: icon 1001 removed"), std::string::npos);
}

TEST_F(TrayIconProcessTest, ClickingQuitRemovesTheIconAndEndsTheAssistant) {
    std::unique_ptr<BackgroundProcess> assistant;
    const std::string service = startWithIcon(assistant);
    ASSERT_NE(service, "");
    ASSERT_EQ(menuLabels(service).back(), "Quit");
    EXPECT_EQ(clickItem(service, 1002), "()\n");
    EXPECT_EQ(assistant->waitForExit(), 0);
    EXPECT_NE(errors().find("tray: icon 1001 removed\n"), std::string::npos);
}

TEST_F(TrayIconProcessTest, ClickingStartStopRotationStopsTheRotation) {
    setDword(kAssistantKey, "Activation", 1);
    std::unique_ptr<BackgroundProcess> assistant;
    const std::string service = startWithIcon(assistant);
    ASSERT_NE(service, "");
    ASSERT_EQ(menuLabels(service).at(1), "Start/Stop Rotation");
    EXPECT_EQ(clickItem(service, 1003), "()\n");
    EXPECT_TRUE(eventually([&] { return dword(kAssistantKey, "Activation") == 0u; }));
    EXPECT_TRUE(lastBalloonBecomes("Wallpaper rotation deactivated"));
    EXPECT_EQ(clickItem(service, 4242).rfind("failed: ", 0), 0u);  // no such item
    quit(*assistant);
}

TEST_F(TrayIconProcessTest, TheIconRegistersAgainWhenTheWatcherRestarts) {
    std::unique_ptr<BackgroundProcess> assistant;
    const std::string service = startWithIcon(assistant);
    ASSERT_NE(service, "");
    watcher_.reset();
    watcher_ = std::make_unique<RecordingWatcher>(sessionBusAddress());
    ASSERT_TRUE(watcher_->started());
    ASSERT_TRUE(eventually([&] { return !watcher_->items().empty(); }));
    EXPECT_EQ(watcher_->items(), std::vector<std::string>{service});
    EXPECT_EQ(menuLabels(service).size(), 3u);
    quit(*assistant);
}

// At the start of a session the panel may come after the assistant: the
// icon is a line until then, and reaches the panel when it comes.
TEST_F(TrayIconProcessTest, APanelThatComesLaterShowsTheIcon) {
    watcher_.reset();
    auto assistant = startRunningAssistant();
    EXPECT_EQ(errors().rfind("tray: icon 1001 added: Quillora Assistant\n", 0), 0u) << errors();
    watcher_ = std::make_unique<RecordingWatcher>(sessionBusAddress());
    ASSERT_TRUE(watcher_->started());
    ASSERT_TRUE(eventually([&] { return !watcher_->items().empty(); }));
    const std::string service = watcher_->items().front();
    EXPECT_EQ(property(service, "Title"), "(<'Quillora Assistant'>,)\n");
    EXPECT_EQ(menuLabels(service).back(), "Quit");
    quit(*assistant);
}

// The desktop's own panel, not our recording watcher: Xfce's panel, whose
// status tray is the watcher, takes the icon, whichever of the two starts
// first.
class TrayIconOnXfcePanelTest : public AssistantProcessTest {
  protected:
    // A whole panel with its plugins, on a loaded machine.
    static constexpr std::chrono::seconds kPanelStart{30};

    std::unique_ptr<BackgroundProcess> startPanel() {
        const std::string home = temp_ / "panel-home";
        auto panel = std::make_unique<BackgroundProcess>(
            "/usr/bin/xfce4-panel", std::vector<std::string>{"--disable-wm-check"},
            Environment{{"HOME", home},
                        {"XDG_CONFIG_HOME", home + "/.config"},
                        {"XDG_CACHE_HOME", home + "/.cache"},
                        {"XFCE_PANEL_MIGRATE_DEFAULT", "1"}},
            temp_ / "panel.err");
        return panel;
    }

    static std::string registeredItems() {
        return gdbusCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                         "org.freedesktop.DBus.Properties.Get",
                         {"org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"});
    }

    XServer display_;
};

TEST_F(TrayIconOnXfcePanelTest, ThePanelShowsTheIconWhicheverStartsFirst) {
    ASSERT_TRUE(display_.running());
    for (const bool panelFirst : {true, false}) {
        SCOPED_TRACE(panelFirst ? "panel first" : "assistant first");
        std::unique_ptr<BackgroundProcess> panel;
        std::unique_ptr<BackgroundProcess> assistant;
        if (panelFirst) {
            panel = startPanel();
            ASSERT_TRUE(
                eventually([] { return registeredItems().rfind("(<@as [", 0) == 0; }, kPanelStart))
                << registeredItems();
        }
        assistant = startRunningAssistant();
        if (!panelFirst) panel = startPanel();
        const std::string name = "org.kde.StatusNotifierItem-" + std::to_string(assistant->pid());
        EXPECT_TRUE(eventually([&] { return registeredItems().find(name) != std::string::npos; },
                               kPanelStart))
            << registeredItems() << readFile(temp_ / "panel.err");
        // The panel's tray is an X system tray too; the icon shows once, so
        // that tray does not dock it, even after the head start it gives
        // the panel.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_NE(display_.run("xdotool search --name '^Quillora Assistant$' >/dev/null"), 0);
        quit(*assistant);
        panel.reset();
        ASSERT_TRUE(eventually([] { return registeredItems().rfind("failed: ", 0) == 0; }));
    }
}

}  // namespace
}  // namespace quillora::testing
