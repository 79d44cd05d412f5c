/*
 * Checks how desktop settings are turned from registry values into what the desktop shows. The
 * free parsers `styleFromHive`, `colourFromHive` and `slideshowIntervalMs` are checked alone with
 * table cases. `WhatShowsTest` writes typed values under the current-user hive, then calls
 * `readDesktopSettings` and checks what shows, whether a choice was made, and the style, colour
 * and slideshow options.
 */
#include "desktop/wallpaper/desktop_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/registry_values.h"
#include "tests/support/registry_sandbox.h"

namespace quillora::desktop {
namespace {

using platform::RegistryHive;
using Shows = DesktopSettings::Shows;

// The tests rely on this order of `kDesktopSettingKeys`. Index 0 holds Wallpaper, WallpaperStyle,
// TileWallpaper and WallpaperEnabled; 1 holds Background; 2 holds ImagesRootPath, Shuffle and
// Interval; 3 holds BackgroundType.
constexpr std::string_view kDesktop = kDesktopSettingKeys[0];
constexpr std::string_view kColors = kDesktopSettingKeys[1];
constexpr std::string_view kSlideshow = kDesktopSettingKeys[2];
constexpr std::string_view kWallpapers = kDesktopSettingKeys[3];

// A style counts only as an exact known number, and tiling applies only with style "0". So "2"/"1"
// stays Stretch, "0"/"" is Center, and "5", "x", "10 " with a trailing space, or an empty style
// all fall back to Fill.
TEST(DesktopSettingsTest, StylesAsWindowsWritesThem) {
    const struct {
        const char* style;
        const char* tile;
        WallpaperStyle expected;
    } cases[] = {
        {"0", "0", WallpaperStyle::Center},
        {"0", "1", WallpaperStyle::Tile},
        {"0", "", WallpaperStyle::Center},
        {"2", "0", WallpaperStyle::Stretch},
        {"6", "0", WallpaperStyle::Fit},
        {"10", "0", WallpaperStyle::Fill},
        {"22", "0", WallpaperStyle::Span},
        {"2", "1", WallpaperStyle::Stretch},  // tile only with 0
        {"", "", WallpaperStyle::Fill},
        {"5", "0", WallpaperStyle::Fill},
        {"10 ", "0", WallpaperStyle::Fill},
        {"x", "1", WallpaperStyle::Fill},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.style) + "/" + c.tile);
        EXPECT_EQ(styleFromHive(c.style, c.tile), c.expected);
    }
}

// A colour is exactly three decimal fields from 0 to 255, each separated by one space. Any other
// shape gives black: "256 0 0", two or four fields, a double space, a sign, a trailing space or
// empty text.
TEST(DesktopSettingsTest, ColoursAreRedGreenBlueElseBlack) {
    const struct {
        const char* text;
        Rgb expected;
    } cases[] = {
        {"0 0 0", {0, 0, 0}},   {"1 128 255", {1, 128, 255}}, {"58 110 165", {58, 110, 165}},
        {"256 0 0", {0, 0, 0}}, {"1 2", {0, 0, 0}},           {"1 2 3 4", {0, 0, 0}},
        {"1  2 3", {0, 0, 0}},  {"-1 2 3", {0, 0, 0}},        {"a b c", {0, 0, 0}},
        {"", {0, 0, 0}},        {"1 2 3 ", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(colourFromHive(c.text), c.expected);
    }
}

// The interval is held between 60'000 and 86'400'000 ms. So 0 and 59'999 rise to 60'000, 900'000
// passes unchanged, and 86'400'001 drops to the upper limit.
TEST(DesktopSettingsTest, IntervalsAreHeldToTheLimits) {
    EXPECT_EQ(slideshowIntervalMs(0), 60'000u);
    EXPECT_EQ(slideshowIntervalMs(59'999), 60'000u);
    EXPECT_EQ(slideshowIntervalMs(60'000), 60'000u);
    EXPECT_EQ(slideshowIntervalMs(900'000), 900'000u);
    EXPECT_EQ(slideshowIntervalMs(86'400'001), 86'400'000u);
}

// What shows, from every value that decides it, as the shell reads them.
class WhatShowsTest : public ::testing::Test {
  protected:
    // An ASSERT in a void helper returns from the helper only, so the calling test goes on with
    // the value unwritten but is marked failed.
    static void text(std::string_view key, std::string_view name, const std::string& value) {
        ASSERT_EQ(platform::writeStringValue(RegistryHive::CurrentUser, key, name, value),
                  platform::kErrorSuccess);
    }
    static void number(std::string_view key, std::string_view name, std::uint32_t value) {
        ASSERT_EQ(platform::writeDwordValue(RegistryHive::CurrentUser, key, name, value),
                  platform::kErrorSuccess);
    }

    testing::RegistrySandbox registry_;
};

// With an empty hive, nothing counts as chosen, Colour shows, and wallpaper and slideshow equal
// their default-constructed values.
TEST_F(WhatShowsTest, NothingWrittenIsNoChoice) {
    const DesktopSettings settings = readDesktopSettings();
    EXPECT_FALSE(settings.chosen);
    EXPECT_EQ(settings.shows, Shows::Colour);
    EXPECT_EQ(settings.wallpaper, Wallpaper{});
    EXPECT_EQ(settings.slideshow, SlideshowSettings{});
}

// BackgroundType 2 with folder "/p" gives Slideshow, and an empty folder drops it to Picture.
// WallpaperEnabled 0 turns any type into Colour, and the unknown type 7 acts as a picture. With no
// BackgroundType recorded, a non-empty Wallpaper path alone decides between Picture and Colour.
TEST_F(WhatShowsTest, TheRecordedBackgroundTypeDecides) {
    const struct {
        const char* name;
        std::optional<std::uint32_t> backgroundType;
        std::optional<std::uint32_t> enabled;
        std::string wallpaper;
        std::string slideshowFolder;
        Shows shows;
    } cases[] = {
        {"no record, a wallpaper", std::nullopt, std::nullopt, "/p/a.jpg", "/p", Shows::Picture},
        {"no record, no wallpaper", std::nullopt, std::nullopt, "", "/p", Shows::Colour},
        {"picture", 0, 1, "/p/a.jpg", "/p", Shows::Picture},
        {"picture without a path", 0, 1, "", "/p", Shows::Colour},
        {"solid colour", 1, 1, "/p/a.jpg", "/p", Shows::Colour},
        {"slideshow", 2, 1, "/p/a.jpg", "/p", Shows::Slideshow},
        {"slideshow without a folder", 2, 1, "/p/a.jpg", "", Shows::Picture},
        {"slideshow, wallpaper disabled", 2, 0, "/p/a.jpg", "/p", Shows::Colour},
        {"picture, wallpaper disabled", 0, 0, "/p/a.jpg", "/p", Shows::Colour},
        {"unknown type", 7, 1, "/p/a.jpg", "/p", Shows::Picture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A sandbox per case, so values written by an earlier case, such as a BackgroundType,
        // cannot decide a case that writes none.
        testing::RegistrySandbox fresh;
        if (c.backgroundType) number(kWallpapers, "BackgroundType", *c.backgroundType);
        if (c.enabled) number(kDesktop, "WallpaperEnabled", *c.enabled);
        // Wallpaper and ImagesRootPath are always written, empty text included, so an empty string
        // here is a present value, not an absent one.
        text(kDesktop, "Wallpaper", c.wallpaper);
        text(kSlideshow, "ImagesRootPath", c.slideshowFolder);
        const DesktopSettings settings = readDesktopSettings();
        EXPECT_EQ(settings.shows, c.shows);
        // The picture's path is there exactly when the picture shows.
        EXPECT_EQ(settings.wallpaper.imagePath, c.shows == Shows::Picture ? c.wallpaper : "");
    }
}

// Each value alone, as a program or quillora-reg would leave it: those that
// name what shows are a choice; those that only say how it shows are not.
TEST_F(WhatShowsTest, OnlyValuesThatNameWhatShowsAreAChoice) {
    const struct {
        const char* name;
        std::function<void()> write;
        bool chosen;
    } cases[] = {
        {"a wallpaper", [] { text(kDesktop, "Wallpaper", "/p/a.jpg"); }, true},
        {"the wallpaper removed", [] { text(kDesktop, "Wallpaper", ""); }, true},
        {"the background type", [] { number(kWallpapers, "BackgroundType", 1); }, true},
        {"the wallpaper disabled", [] { number(kDesktop, "WallpaperEnabled", 0); }, true},
        {"a slideshow folder", [] { text(kSlideshow, "ImagesRootPath", "/p"); }, true},
        {"a style", [] { text(kDesktop, "WallpaperStyle", "10"); }, false},
        {"tiling", [] { text(kDesktop, "TileWallpaper", "1"); }, false},
        {"a colour", [] { text(kColors, "Background", "0 0 0"); }, false},
        {"shuffle", [] { number(kSlideshow, "Shuffle", 1); }, false},
        {"an interval", [] { number(kSlideshow, "Interval", 60'000); }, false},
        {"the screensaver", [] { text(kDesktop, "ScreenSaveActive", "1"); }, false},
        // Of the wrong type, as any unreadable value: absent.
        {"a wallpaper as a number", [] { number(kDesktop, "Wallpaper", 1); }, false},
        {"the background type as text", [] { text(kWallpapers, "BackgroundType", "0"); }, false},
    };
    // Presence decides, not content: an empty Wallpaper string is a choice. The same name written
    // as a number is read as absent and is no choice.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RegistrySandbox fresh;
        c.write();
        EXPECT_EQ(readDesktopSettings().chosen, c.chosen);
    }
}

// Style "0" with TileWallpaper "1" yields Tile. The Interval of 1000 ms is raised to the 60'000
// lower limit.
TEST_F(WhatShowsTest, StyleColourAndSlideshowOptionsAreRead) {
    text(kDesktop, "Wallpaper", "/p/a.png");
    text(kDesktop, "WallpaperStyle", "0");
    text(kDesktop, "TileWallpaper", "1");
    text(kColors, "Background", "10 20 30");
    text(kSlideshow, "ImagesRootPath", "/slides");
    number(kSlideshow, "Shuffle", 1);
    number(kSlideshow, "Interval", 1000);  // below the limit
    const DesktopSettings settings = readDesktopSettings();
    EXPECT_EQ(settings.wallpaper, (Wallpaper{"/p/a.png", WallpaperStyle::Tile, {10, 20, 30}}));
    EXPECT_EQ(settings.slideshow, (SlideshowSettings{"/slides", true, 60'000}));

    // Values of the wrong type count as absent.
    number(kDesktop, "WallpaperStyle", 2);
    // Overwriting a value with another type makes each read fall to its default. The style becomes
    // Fill and the colour black.
    number(kColors, "Background", 5);
    // Interval written as text "120000" is absent, so the default applies, not 120'000.
    text(kSlideshow, "Interval", "120000");
    const DesktopSettings mistyped = readDesktopSettings();
    EXPECT_EQ(mistyped.wallpaper.style, WallpaperStyle::Fill);
    EXPECT_EQ(mistyped.wallpaper.background, Rgb{});
    EXPECT_EQ(mistyped.slideshow.intervalMs, kDefaultSlideshowIntervalMs);
}

}  // namespace
}  // namespace quillora::desktop
