#include "desktop/back_ends/xfconf_back_end.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <sstream>

#include "tests/desktop/back_ends/unreadable_pictures.h"
#include "tests/support/background_process.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quillora::desktop {
namespace {

constexpr const char* kBackdrops = "/backdrop/screen0";

// The real xfconf daemon on the case's private bus, started by the bus on
// the first call, keeping its files in a config folder of the fixture's;
// the real xfconf-query reads back what the back end wrote.
class XfconfBackEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sd_bus* bus = nullptr;
        ASSERT_GE(sd_bus_open_user(&bus), 0) << "the test needs its session bus";
        const std::string config = folder_ / "config";
        const int updated =
            sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "UpdateActivationEnvironment", nullptr,
                               nullptr, "a{ss}", 1u, "XDG_CONFIG_HOME", config.c_str());
        sd_bus_flush_close_unref(bus);
        ASSERT_GE(updated, 0);
        // A daemon already running (the whole program on one bus) keeps
        // what earlier cases wrote: start from an empty channel.
        (void)query({"-p", "/backdrop", "-r", "-R"});
    }

    static testing::ChildResult query(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"-c", "xfce4-desktop"});
        return testing::runChild("/usr/bin/xfconf-query", arguments);
    }

    // The property's value as xfconf-query prints it, one line; nullopt
    // when it does not exist.
    static std::optional<std::string> property(const std::string& name) {
        testing::ChildResult got = query({"-p", name});
        if (got.exitCode != 0) return std::nullopt;
        while (!got.out.empty() && got.out.back() == '\n') got.out.pop_back();
        return got.out;
    }

    // The elements of an array property ("Value is an array with 4
    // items:", a blank line, one value a line).
    static std::vector<double> doubles(const std::string& name) {
        std::istringstream lines(property(name).value_or(""));
        std::string line;
        std::vector<double> values;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.find_first_not_of("0123456789.-") == std::string::npos) {
                values.push_back(std::stod(line));
            }
        }
        return values;
    }

    // The value's D-Bus type as the desktop reads it: "i", "s", or for an
    // array "av" and each element's type ("av:dddd"); empty when unreadable.
    static std::string typeOf(const std::string& name) {
        sd_bus* bus = nullptr;
        if (sd_bus_open_user(&bus) < 0) return {};
        sd_bus_message* reply = nullptr;
        std::string type;
        const char* contents = nullptr;
        if (sd_bus_call_method(bus, "org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf",
                               "GetProperty", nullptr, &reply, "ss", "xfce4-desktop",
                               name.c_str()) >= 0 &&
            sd_bus_message_peek_type(reply, nullptr, &contents) > 0 &&
            sd_bus_message_enter_container(reply, 'v', contents) > 0) {
            type = contents;
            if (type == "av" && sd_bus_message_enter_container(reply, 'a', "v") > 0) {
                type += ':';
                while (sd_bus_message_peek_type(reply, nullptr, &contents) > 0 &&
                       sd_bus_message_enter_container(reply, 'v', contents) > 0) {
                    type += contents;
                    (void)sd_bus_message_skip(reply, contents);
                    (void)sd_bus_message_exit_container(reply);
                }
            }
        }
        sd_bus_message_unref(reply);
        sd_bus_flush_close_unref(bus);
        return type;
    }

    static void createString(const std::string& name, const std::string& value) {
        const testing::ChildResult made = query({"-p", name, "-n", "-t", "string", "-s", value});
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }

    std::unique_ptr<XfconfBackEnd> make() {
        std::string whyNot;
        auto backEnd = XfconfBackEnd::create([this] { return monitors_; }, whyNot);
        EXPECT_NE(backEnd, nullptr) << whyNot;
        return backEnd;
    }

    std::string picture(const std::string& name) {
        const std::string path = folder_ / name;
        testing::writeFile(path, "picture");
        return path;
    }

    testing::TempFolder folder_;
    std::vector<Monitor> monitors_{{"DUMMY0", 0, 0, 1920, 1080}};
};

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-3);
}

// Every workspace the channel knows, on every monitor, and the backdrops
// the channel already has for monitors not connected now.
TEST_F(XfconfBackEndTest, SetsEveryMonitorAndWorkspace) {
    monitors_ = {{"DUMMY0", 0, 0, 1920, 1080}, {"DUMMY1", 1920, 0, 1280, 1024}};
    createString(std::string(kBackdrops) + "/monitorDUMMY0/workspace1/last-image", "/old.jpg");
    createString(std::string(kBackdrops) + "/monitorVirtual-1/workspace0/last-image", "/old.jpg");
    // Not a workspace anyone has: no reason to write thousands of backdrops.
    createString(std::string(kBackdrops) + "/monitorDUMMY0/workspace5000/last-image", "/old.jpg");
    auto backEnd = make();
    ASSERT_NE(backEnd, nullptr);
    EXPECT_EQ(backEnd->name(), "xfce");
    const std::string path = picture("My Art #1.jpg");

    ASSERT_EQ(backEnd->show({path, WallpaperStyle::Fill, {0xe0, 0x20, 0x40}}), ErrorCode::kSuccess);

    for (const char* backdrop :
         {"/monitorDUMMY0/workspace0", "/monitorDUMMY0/workspace1", "/monitorDUMMY1/workspace0",
          "/monitorDUMMY1/workspace1", "/monitorVirtual-1/workspace0"}) {
        SCOPED_TRACE(backdrop);
        const std::string folder = std::string(kBackdrops) + backdrop;
        EXPECT_EQ(property(folder + "/last-image"), path);
        EXPECT_EQ(property(folder + "/image-style"), "5");
        EXPECT_EQ(property(folder + "/color-style"), "0");
        expectNear(doubles(folder + "/rgba1"), {0xe0 / 255.0, 0x20 / 255.0, 0x40 / 255.0, 1.0});
        // The types xfdesktop reads; another type it would ignore.
        EXPECT_EQ(typeOf(folder + "/last-image"), "s");
        EXPECT_EQ(typeOf(folder + "/image-style"), "i");
        EXPECT_EQ(typeOf(folder + "/color-style"), "i");
        EXPECT_EQ(typeOf(folder + "/rgba1"), "av:dddd");
    }
    EXPECT_EQ(property(std::string(kBackdrops) + "/monitorDUMMY0/workspace2/last-image"),
              std::nullopt);
}

TEST_F(XfconfBackEndTest, EachStyleAndTheColourAlone) {
    struct Case {
        std::string picture;
        WallpaperStyle style;
        const char* imageStyle;
    };
    const std::string path = picture("art.png");
    const Case cases[] = {
        {path, WallpaperStyle::Center, "1"},  {path, WallpaperStyle::Tile, "2"},
        {path, WallpaperStyle::Stretch, "3"}, {path, WallpaperStyle::Fit, "4"},
        {path, WallpaperStyle::Fill, "5"},    {path, WallpaperStyle::Span, "6"},
        {"", WallpaperStyle::Fill, "0"},
    };
    auto backEnd = make();
    ASSERT_NE(backEnd, nullptr);
    const std::string folder = std::string(kBackdrops) + "/monitorDUMMY0/workspace0";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imageStyle);
        ASSERT_EQ(backEnd->show({c.picture, c.style, {0, 0x80, 0xff}}), ErrorCode::kSuccess);
        EXPECT_EQ(property(folder + "/image-style"), c.imageStyle);
        EXPECT_EQ(property(folder + "/last-image"), path);
        expectNear(doubles(folder + "/rgba1"), {0.0, 0x80 / 255.0, 1.0, 1.0});
    }
}

// A monitor plugged in later gets the next wallpaper.
TEST_F(XfconfBackEndTest, AsksForTheMonitorsAtEachShow) {
    auto backEnd = make();
    ASSERT_NE(backEnd, nullptr);
    const std::string first = picture("first.jpg");
    ASSERT_EQ(backEnd->show({first, WallpaperStyle::Fill, {}}), ErrorCode::kSuccess);
    EXPECT_EQ(property(std::string(kBackdrops) + "/monitorHDMI-1/workspace0/last-image"),
              std::nullopt);

    monitors_.push_back({"HDMI-1", 1920, 0, 1920, 1080});
    const std::string second = picture("second.jpg");
    ASSERT_EQ(backEnd->show({second, WallpaperStyle::Fill, {}}), ErrorCode::kSuccess);
    EXPECT_EQ(property(std::string(kBackdrops) + "/monitorHDMI-1/workspace0/last-image"), second);
    EXPECT_EQ(property(std::string(kBackdrops) + "/monitorDUMMY0/workspace0/last-image"), second);
}

// A picture that cannot be read, or whose name xfconf cannot take (a file
// name that is not UTF-8, from a slideshow folder), changes no property:
// not even the style and colour that go before the picture.
TEST_F(XfconfBackEndTest, UnshowablePictureLeavesTheDesktopAsItWas) {
    auto backEnd = make();
    ASSERT_NE(backEnd, nullptr);
    const std::string shown = picture("shown.jpg");
    ASSERT_EQ(backEnd->show({shown, WallpaperStyle::Fill, {}}), ErrorCode::kSuccess);
    const testing::UnreadablePictures unreadable(folder_.path());
    std::vector<testing::UnreadablePicture> cases = unreadable.cases();
    cases.push_back({"not UTF-8", picture("caf\xe9.jpg"), PictureSource::FolderListing});
    const std::string folder = std::string(kBackdrops) + "/monitorDUMMY0/workspace0";
    for (const testing::UnreadablePicture& bad : cases) {
        SCOPED_TRACE(bad.name);
        EXPECT_EQ(backEnd->show({bad.path, WallpaperStyle::Tile, {0xff, 0xff, 0xff}, bad.source}),
                  ErrorCode::kFileNotOpened);
        EXPECT_EQ(property(folder + "/last-image"), shown);
        EXPECT_EQ(property(folder + "/image-style"), "5");
        expectNear(doubles(folder + "/rgba1"), {0.0, 0.0, 0.0, 1.0});
    }
}

// A bus of our own that starts no services: no xfconf daemon on it.
constexpr const char* kBusWithoutServices = R"(<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

TEST_F(XfconfBackEndTest, NoDaemonOrNoBusMakesNoBackEnd) {
    testing::writeFile(folder_ / "bus.conf", kBusWithoutServices);
    testing::BackgroundProcess bus(
        "/usr/bin/dbus-daemon",
        {"--config-file=" + (folder_ / "bus.conf"), "--nofork", "--print-address=1"}, {},
        folder_ / "bus.err");
    const std::optional<std::string> address = bus.readLine();
    ASSERT_TRUE(address) << testing::readFile(folder_ / "bus.err");

    struct Case {
        std::string address;
        const char* reason;
    };
    const Case cases[] = {
        {*address, "no xfconf daemon on the session bus"},
        {"unix:path=" + (folder_ / "no-bus"), "no session bus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        testing::ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", c.address);
        std::string whyNot;
        EXPECT_EQ(XfconfBackEnd::create([this] { return monitors_; }, whyNot), nullptr);
        EXPECT_TRUE(whyNot.starts_with(c.reason)) << whyNot;
    }
}

}  // namespace
}  // namespace quillora::desktop
