#include "desktop/back_ends/lxqt_back_end.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/window_lookup.h"
#include "tests/desktop/image/test_pictures.h"
#include "tests/desktop/x11/root_window_probe.h"
#include "tests/support/background_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

namespace quillora::desktop {
namespace {

using quillora::testing::colourNear;
using quillora::testing::eventually;
using quillora::testing::kBlue;
using quillora::testing::kRed;

// pcmanfm-qt's desktop takes a few seconds to start its toolkit on a busy
// machine, and redraws after the setter's call returns.
constexpr std::chrono::seconds kDesktopTime{30};
constexpr int kJpegTolerance = 12;

// LXQt's desktop as its session starts it: pcmanfm-qt's desktop window over
// the root window of a private Xvfb (1280 x 800), on the case's own session
// bus, with a home of its own so its settings start from the defaults.
class LxqtBackEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.running());
        ASSERT_TRUE(probe_.connected());
        const std::map<std::string, std::optional<std::string>> environment = {
            {"HOME", home_.path()},
            {"XDG_CONFIG_HOME", home_ / ".config"},
            {"XDG_CURRENT_DESKTOP", "LXQt"},
            {"XDG_CONFIG_DIRS", "/etc/xdg:/usr/share"},
        };
        desktop_ = std::make_unique<quillora::testing::BackgroundProcess>(
            "/usr/bin/pcmanfm-qt", std::vector<std::string>{"--desktop", "--profile=lxqt"},
            environment, home_ / "desktop.log");
        ASSERT_TRUE(desktop_->started());
        ASSERT_TRUE(eventually([&] { return desktopWindowShown(); }, kDesktopTime))
            << "pcmanfm-qt's desktop window did not show";
        // The back end's setter is a client of the running desktop: it needs
        // the desktop's home to name the same settings.
        for (const auto& [name, value] : environment) {
            variables_.push_back(std::make_unique<quillora::testing::ScopedEnv>(name, *value));
        }
        std::string whyNot;
        backEnd_ = makeLxqtBackEnd(colours_.path(), whyNot);
        ASSERT_NE(backEnd_, nullptr) << whyNot;
    }

    bool desktopWindowShown() const {
        for (const auto& window :
             platform::x11::shownWindowsOfType(probe_.display(), "_NET_WM_WINDOW_TYPE_DESKTOP")) {
            if (window.width >= 1280 && window.height >= 800) return true;
        }
        return false;
    }

    bool showsAt(int x, int y, std::uint32_t colour, int tolerance) const {
        return eventually([&] { return colourNear(probe_.pixel(x, y), colour, tolerance); },
                          kDesktopTime);
    }

    quillora::testing::XServer server_;
    quillora::testing::RootWindowProbe probe_;
    quillora::testing::TempFolder home_;
    quillora::testing::TempFolder pictures_;
    quillora::testing::TempFolder colours_;
    std::unique_ptr<quillora::testing::BackgroundProcess> desktop_;
    std::vector<std::unique_ptr<quillora::testing::ScopedEnv>> variables_;
    std::unique_ptr<FileManagerBackEnd> backEnd_;
};

TEST_F(LxqtBackEndTest, ThePictureShowsOverTheDesktopsOwn) {
    // A name the setter must take as one argument, spaces and a leading dash
    // of its last part included.
    const std::string picture = pictures_ / "-my art.jpg";
    ASSERT_TRUE(
        quillora::testing::writeJpeg(picture, quillora::testing::solidPicture(320, 200, kRed)));
    ASSERT_FALSE(colourNear(probe_.pixel(640, 400), kRed, kJpegTolerance));
    ASSERT_EQ(backEnd_->show({picture, WallpaperStyle::Fill, Rgb{0, 0, 0}}), ErrorCode::kSuccess);
    EXPECT_TRUE(showsAt(640, 400, kRed, kJpegTolerance));
    // Filled: the corners too.
    EXPECT_TRUE(showsAt(2, 2, kRed, kJpegTolerance));
    EXPECT_TRUE(showsAt(1277, 797, kRed, kJpegTolerance));
}

TEST_F(LxqtBackEndTest, TheColourAloneShowsOnTheWholeDesktop) {
    ASSERT_FALSE(colourNear(probe_.pixel(640, 400), kBlue, 0));
    ASSERT_EQ(backEnd_->show({"", WallpaperStyle::Fill, Rgb{0x20, 0x40, 0xE0}}),
              ErrorCode::kSuccess);
    EXPECT_TRUE(showsAt(640, 400, kBlue, 0));
    EXPECT_TRUE(showsAt(2, 2, kBlue, 0));
    EXPECT_TRUE(showsAt(1277, 797, kBlue, 0));
}

TEST_F(LxqtBackEndTest, ACentredPictureKeepsItsSize) {
    const std::string picture = pictures_ / "small.jpg";
    ASSERT_TRUE(
        quillora::testing::writeJpeg(picture, quillora::testing::solidPicture(200, 100, kRed)));
    ASSERT_EQ(backEnd_->show({picture, WallpaperStyle::Center, Rgb{0, 0, 0}}), ErrorCode::kSuccess);
    EXPECT_TRUE(showsAt(640, 400, kRed, kJpegTolerance));
    // Outside the 200 x 100 around the middle, the desktop's own colour.
    EXPECT_FALSE(colourNear(probe_.pixel(100, 100), kRed, kJpegTolerance));
}

}  // namespace
}  // namespace quillora::desktop
