#include "desktop/back_ends/x11_back_end.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/desktop/back_ends/unreadable_pictures.h"
#include "tests/desktop/image/test_pictures.h"
#include "tests/desktop/x11/root_window_probe.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

namespace quillora::desktop {
namespace {

using quillora::testing::colourNear;
using quillora::testing::kBlue;
using quillora::testing::kGreen;
using quillora::testing::kRed;
using quillora::testing::kYellow;
using quillora::testing::writeJpeg;

constexpr Rgb kBackground{0x20, 0x40, 0x60};
constexpr std::uint32_t kColour = 0x204060;
// JPEG's losses, well inside the distance between the quadrants' colours.
constexpr int kJpegTolerance = 12;

struct Probe {
    int x;
    int y;
    std::uint32_t colour;
};

// The two-monitor Xorg (DUMMY0 at 0, 0 and DUMMY1 at 1024, 0, 1024 x 768
// each), the service's connection and the back end on it.
class X11BackEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.running());
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        ASSERT_TRUE(probe_.connected());
        backEnd_ = std::make_unique<X11BackEnd>(display_);
    }
    void TearDown() override {
        backEnd_.reset();
        if (display_ != nullptr) XCloseDisplay(display_);
    }

    void expectProbes(const std::vector<Probe>& probes, int tolerance) {
        for (const Probe& p : probes) {
            EXPECT_TRUE(colourNear(probe_.pixel(p.x, p.y), p.colour, tolerance))
                << "at " << p.x << "," << p.y;
        }
    }

    quillora::testing::XServer server_{quillora::testing::XServer::Layout::TwoMonitors};
    quillora::testing::TempFolder folder_;
    quillora::testing::RootWindowProbe probe_;
    Display* display_ = nullptr;
    std::unique_ptr<X11BackEnd> backEnd_;
};

TEST_F(X11BackEndTest, ShowsThePictureOnBothMonitorsInEachStyle) {
    // 400 x 200: red, green above blue, yellow.
    const std::string picture = folder_ / "quadrants.jpg";
    ASSERT_TRUE(writeJpeg(picture, quillora::testing::quadrants(400, 200)));
    struct Case {
        const char* name;
        WallpaperStyle style;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        // 1536 x 768 per monitor, halves meeting at each monitor's middle.
        {"fill",
         WallpaperStyle::Fill,
         {{100, 100, kRed},
          {900, 100, kGreen},
          {100, 700, kBlue},
          {900, 700, kYellow},
          {1124, 100, kRed},
          {1924, 700, kYellow}}},
        // 1024 x 512 from y 128 on each monitor.
        {"fit",
         WallpaperStyle::Fit,
         {{512, 50, kColour},
          {100, 200, kRed},
          {900, 600, kYellow},
          {1124, 200, kRed},
          {1536, 700, kColour}}},
        {"stretch",
         WallpaperStyle::Stretch,
         {{100, 100, kRed}, {900, 700, kYellow}, {1124, 100, kRed}, {1924, 700, kYellow}}},
        // Unscaled at 312, 284 of each monitor.
        {"center",
         WallpaperStyle::Center,
         {{300, 300, kColour},
          {320, 290, kRed},
          {700, 470, kYellow},
          {1336, 290, kRed},
          {1000, 100, kColour}}},
        // From each monitor's corner: the second monitor starts a new copy.
        {"tile",
         WallpaperStyle::Tile,
         {{10, 10, kRed},
          {210, 10, kGreen},
          {10, 110, kBlue},
          {410, 10, kRed},
          {1015, 10, kGreen},
          {1034, 10, kRed},
          {1034, 110, kBlue}}},
        // One 2048 x 1024 picture from y -128 across both.
        {"span",
         WallpaperStyle::Span,
         {{100, 100, kRed},
          {1000, 100, kRed},
          {1124, 100, kGreen},
          {100, 700, kBlue},
          {1924, 700, kYellow}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(backEnd_->show({picture, c.style, kBackground}), ErrorCode::kSuccess);
        expectProbes(c.probes, kJpegTolerance);
        EXPECT_NE(probe_.pixmapProperty("_XROOTPMAP_ID"), 0u);
    }
}

TEST_F(X11BackEndTest, FillsBothMonitorsWithALargeJpeg) {
    // A 3840 x 2160 photograph on 1024 x 768 monitors, decoded at half size.
    const std::string picture = folder_ / "large.jpg";
    ASSERT_TRUE(writeJpeg(picture, quillora::testing::quadrants(3840, 2160),
                          quillora::testing::JpegKind::Colour, 90));
    ASSERT_EQ(backEnd_->show({picture, WallpaperStyle::Fill, kBackground}), ErrorCode::kSuccess);
    expectProbes({{100, 100, kRed},
                  {900, 100, kGreen},
                  {100, 700, kBlue},
                  {900, 700, kYellow},
                  {1124, 100, kRed},
                  {1924, 100, kGreen},
                  {1124, 700, kBlue},
                  {1924, 700, kYellow}},
                 kJpegTolerance);
}

TEST_F(X11BackEndTest, ShowsTheColourAloneAndFreesThePreviousPixmap) {
    ASSERT_EQ(backEnd_->show({"", WallpaperStyle::Fill, kBackground}), ErrorCode::kSuccess);
    expectProbes({{0, 0, kColour}, {1023, 767, kColour}, {1024, 0, kColour}, {2047, 767, kColour}},
                 0);
    const unsigned long first = probe_.pixmapProperty("_XROOTPMAP_ID");
    ASSERT_NE(first, 0u);
    EXPECT_EQ(probe_.pixmapProperty("ESETROOT_PMAP_ID"), first);

    ASSERT_EQ(backEnd_->show({"", WallpaperStyle::Center, {0xFF, 0x80, 0x00}}),
              ErrorCode::kSuccess);
    expectProbes({{0, 0, 0xFF8000}, {2047, 767, 0xFF8000}}, 0);
    EXPECT_NE(probe_.pixmapProperty("_XROOTPMAP_ID"), first);
    EXPECT_FALSE(probe_.pixmapExists(first));
}

TEST_F(X11BackEndTest, AnUnreadablePictureLeavesTheDesktopAsItWasAndSaysWhy) {
    const std::string good = folder_ / "good.jpg";
    ASSERT_TRUE(writeJpeg(good, quillora::testing::quadrants(400, 200)));
    std::vector<std::uint8_t> cut = quillora::testing::fileBytes(good);
    cut.resize(cut.size() / 2);
    const std::string truncated = folder_ / "truncated.jpg";
    ASSERT_TRUE(quillora::testing::writeBytes(truncated, cut));
    const std::string text = folder_ / "notes.png";
    quillora::testing::writeFile(text, "not a picture\n");

    ASSERT_EQ(backEnd_->show({"", WallpaperStyle::Fill, kBackground}), ErrorCode::kSuccess);
    const unsigned long shown = probe_.pixmapProperty("_XROOTPMAP_ID");
    struct Case {
        std::string path;
        std::string reason;
        PictureSource source = PictureSource::Chosen;
    };
    std::vector<Case> cases = {{truncated, "truncated"},
                               {text, "not a JPEG or PNG picture"},
                               {folder_ / "missing.jpg", "No such file or directory"}};
    const quillora::testing::UnreadablePictures unreadable(folder_.path());
    for (const quillora::testing::UnreadablePicture& bad : unreadable.cases()) {
        cases.push_back({bad.path, "", bad.source});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        quillora::testing::LogCapture log;
        EXPECT_EQ(backEnd_->show({c.path, WallpaperStyle::Fill, kBackground, c.source}),
                  ErrorCode::kFileNotOpened);
        EXPECT_EQ(probe_.pixmapProperty("_XROOTPMAP_ID"), shown);
        expectProbes({{100, 100, kColour}, {1924, 700, kColour}}, 0);
        const std::vector<std::string> lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.path), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    }
}

TEST_F(X11BackEndTest, AsksForTheMonitorsAtEachShow) {
    const std::string picture = folder_ / "quadrants.jpg";
    ASSERT_TRUE(writeJpeg(picture, quillora::testing::quadrants(400, 200)));
    ASSERT_EQ(backEnd_->show({picture, WallpaperStyle::Stretch, kBackground}), ErrorCode::kSuccess);
    // DUMMY1 switched off: the root shrinks to DUMMY0 alone.
    ASSERT_EQ(server_.run("xrandr --output DUMMY1 --off --fb 1024x768"), 0);
    ASSERT_EQ(backEnd_->show({picture, WallpaperStyle::Span, kBackground}), ErrorCode::kSuccess);
    // A span over DUMMY0 alone fills it, halves meeting at 512; over both
    // they would meet at 1024.
    expectProbes({{100, 100, kRed}, {900, 100, kGreen}, {900, 700, kYellow}}, kJpegTolerance);
}

// A window of the test's own, shown at a place, typed as a desktop's or not.
struct TestWindow {
    const char* name;
    int x;
    int y;
    unsigned width;
    unsigned height;
    bool desktopType;
    bool hides;
};

Window showWindow(Display* display, const TestWindow& shown) {
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), shown.x, shown.y,
                                              shown.width, shown.height, 0, 0, 0);
    if (shown.desktopType) {
        Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False),
                        XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
    }
    XClassHint hint{const_cast<char*>("desk-drawer"), const_cast<char*>("DeskDrawer")};
    XSetClassHint(display, window, &hint);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

TEST_F(X11BackEndTest, SaysWhenAnotherDesktopWindowHidesTheWallpaper) {
    const std::vector<TestWindow> cases = {
        {"desktop over both monitors", 0, 0, 2048, 768, true, true},
        {"desktop over the right monitor", 1024, 0, 1024, 768, true, true},
        {"small desktop-typed window", 100, 100, 300, 200, true, false},
        {"desktop over most of a monitor", 0, 0, 1024, 700, true, false},
        {"ordinary window over both monitors", 0, 0, 2048, 768, false, false},
    };
    for (const TestWindow& c : cases) {
        SCOPED_TRACE(c.name);
        const Window window = showWindow(probe_.display(), c);
        quillora::testing::LogCapture log;
        EXPECT_EQ(backEnd_->show({"", WallpaperStyle::Fill, kBackground}),
                  c.hides ? ErrorCode::kFailure : ErrorCode::kSuccess);
        std::size_t warnings = 0;
        for (const std::string& line : log.lines()) {
            if (line.find("hidden by the desktop window") == std::string::npos) continue;
            ++warnings;
            EXPECT_NE(line.find("\"desk-drawer\""), std::string::npos) << line;
        }
        EXPECT_EQ(warnings, c.hides ? 1u : 0u);
        XDestroyWindow(probe_.display(), window);
        XSync(probe_.display(), False);
    }
}

}  // namespace
}  // namespace quillora::desktop
