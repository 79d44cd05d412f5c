#include "desktop/back_ends/gsettings_back_end.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/desktop/back_ends/gsettings_sandbox.h"
#include "tests/support/temp_folder.h"

namespace quillora::desktop {
namespace {

using testing::gsettingsString;

constexpr const char* kGnome = "org.gnome.desktop.background";
constexpr const char* kMate = "org.mate.background";

class GSettingsBackEndTest : public ::testing::Test {
  protected:
    // A picture file; the desktop decodes it itself, so any bytes do.
    std::string picture(const std::string& name) {
        const std::string path = folder_ / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testing::writeFile(path, "picture");
        return path;
    }

    std::unique_ptr<GSettingsBackEnd> make(const GSettingsLayout& layout) {
        std::string whyNot;
        auto backEnd = GSettingsBackEnd::create(layout, whyNot);
        EXPECT_NE(backEnd, nullptr) << whyNot;
        return backEnd;
    }

    testing::TempFolder folder_;
};

// The path GNOME finds behind a URI the real tool read back.
std::string pathOfUri(const std::optional<std::string>& uri) {
    if (!uri) return "(no value)";
    gchar* path = g_filename_from_uri(uri->c_str(), nullptr, nullptr);
    if (path == nullptr) return "(not a file URI: " + *uri + ")";
    std::string result(path);
    g_free(path);
    return result;
}

TEST_F(GSettingsBackEndTest, EachStyleReachesGnomesKeys) {
    struct Case {
        WallpaperStyle style;
        Rgb color;
        const char* options;
        const char* primaryColor;
    };
    const Case cases[] = {
        {WallpaperStyle::Center, {0xe0, 0x20, 0x20}, "centered", "#e02020"},
        {WallpaperStyle::Tile, {0x00, 0x00, 0x00}, "wallpaper", "#000000"},
        {WallpaperStyle::Stretch, {0xff, 0xff, 0xff}, "stretched", "#ffffff"},
        {WallpaperStyle::Fit, {0x0a, 0xb0, 0x0c}, "scaled", "#0ab00c"},
        {WallpaperStyle::Fill, {0x12, 0x34, 0x56}, "zoom", "#123456"},
        {WallpaperStyle::Span, {0x65, 0x43, 0x21}, "spanned", "#654321"},
    };
    auto backEnd = make(kGnomeBackground);
    ASSERT_NE(backEnd, nullptr);
    EXPECT_EQ(backEnd->name(), "gnome");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // A new file each time, so a key left at the previous one shows.
        const std::string path = picture(std::string(c.options) + ".jpg");
        ASSERT_EQ(backEnd->show({path, c.style, c.color}), ErrorCode::kSuccess);
        EXPECT_EQ(gsettingsString(kGnome, "picture-options"), c.options);
        EXPECT_EQ(gsettingsString(kGnome, "picture-uri"), "file://" + path);
        // Dark mode shows this key; left alone it would keep the old picture.
        EXPECT_EQ(gsettingsString(kGnome, "picture-uri-dark"), "file://" + path);
        EXPECT_EQ(gsettingsString(kGnome, "primary-color"), c.primaryColor);
        EXPECT_EQ(gsettingsString(kGnome, "color-shading-type"), "solid");
    }
}

TEST_F(GSettingsBackEndTest, ColourAloneTurnsThePictureOff) {
    auto backEnd = make(kGnomeBackground);
    ASSERT_NE(backEnd, nullptr);
    ASSERT_EQ(backEnd->show({picture("art.png"), WallpaperStyle::Fill, {1, 2, 3}}),
              ErrorCode::kSuccess);
    ASSERT_EQ(backEnd->show({"", WallpaperStyle::Fill, {0x3a, 0x6e, 0xa5}}), ErrorCode::kSuccess);
    EXPECT_EQ(gsettingsString(kGnome, "picture-options"), "none");
    EXPECT_EQ(gsettingsString(kGnome, "primary-color"), "#3a6ea5");
    EXPECT_EQ(gsettingsString(kGnome, "color-shading-type"), "solid");
}

// Names the desktop must get back exactly from the URI: a space and '#'
// (a fragment in a URI), '%', quotes, non-ASCII letters.
TEST_F(GSettingsBackEndTest, AwkwardNamesComeBackUnchanged) {
    const char* names[] = {"My Art #1.jpg", "100% \"real\" 'art'.png", "Ünïcödé 絵/ström.jpg",
                           "semi;colon?and=query&.jpg"};
    auto backEnd = make(kGnomeBackground);
    ASSERT_NE(backEnd, nullptr);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = picture(name);
        ASSERT_EQ(backEnd->show({path, WallpaperStyle::Fit, {}}), ErrorCode::kSuccess);
        EXPECT_EQ(pathOfUri(gsettingsString(kGnome, "picture-uri")), path);
        EXPECT_EQ(pathOfUri(gsettingsString(kGnome, "picture-uri-dark")), path);
    }
}

// MATE keeps a plain path and has no dark picture.
TEST_F(GSettingsBackEndTest, MateGetsAPlainPath) {
    auto backEnd = make(kMateBackground);
    ASSERT_NE(backEnd, nullptr);
    const std::string path = picture("My Art #2.jpg");
    ASSERT_EQ(backEnd->show({path, WallpaperStyle::Tile, {0xab, 0xcd, 0xef}}), ErrorCode::kSuccess);
    EXPECT_EQ(gsettingsString(kMate, "picture-filename"), path);
    EXPECT_EQ(gsettingsString(kMate, "picture-options"), "wallpaper");
    EXPECT_EQ(gsettingsString(kMate, "primary-color"), "#abcdef");
    EXPECT_EQ(gsettingsString(kMate, "color-shading-type"), "solid");
}

TEST_F(GSettingsBackEndTest, MissingSchemaOrKeyMakesNoBackEnd) {
    struct Case {
        GSettingsLayout layout;
        const char* reason;
    };
    const Case cases[] = {
        // Not in the sandbox's schemas: GSettings would end the process.
        {kCinnamonBackground,
         "the GSettings schema org.cinnamon.desktop.background is not installed"},
        {testing::kIncompleteBackground,
         "the GSettings schema org.quillora.test.incomplete-background has no key primary-color"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.schemaId);
        std::string whyNot;
        EXPECT_EQ(GSettingsBackEnd::create(c.layout, whyNot), nullptr);
        EXPECT_EQ(whyNot, c.reason);
    }
}

// A value the schema does not allow fails the whole wallpaper: no key of it
// is written, so the desktop never shows the new picture in an old style.
TEST_F(GSettingsBackEndTest, RefusedStyleChangesNothing) {
    constexpr const char* kOlder = testing::kOlderBackground.schemaId;
    auto backEnd = make(testing::kOlderBackground);
    ASSERT_NE(backEnd, nullptr);
    const std::string first = picture("first.jpg");
    ASSERT_EQ(backEnd->show({first, WallpaperStyle::Fit, {1, 1, 1}}), ErrorCode::kSuccess);

    EXPECT_EQ(backEnd->show({picture("second.jpg"), WallpaperStyle::Span, {2, 2, 2}}),
              ErrorCode::kFailure);
    EXPECT_EQ(gsettingsString(kOlder, "picture-uri"), "file://" + first);
    EXPECT_EQ(gsettingsString(kOlder, "picture-options"), "scaled");
    EXPECT_EQ(gsettingsString(kOlder, "primary-color"), "#010101");

    // The back end is still usable afterwards.
    EXPECT_EQ(backEnd->show({first, WallpaperStyle::Fill, {3, 3, 3}}), ErrorCode::kSuccess);
    EXPECT_EQ(gsettingsString(kOlder, "picture-options"), "zoom");
}

TEST_F(GSettingsBackEndTest, UnreadablePictureLeavesTheDesktopAsItWas) {
    auto backEnd = make(kGnomeBackground);
    ASSERT_NE(backEnd, nullptr);
    const std::string shown = picture("shown.jpg");
    ASSERT_EQ(backEnd->show({shown, WallpaperStyle::Fill, {}}), ErrorCode::kSuccess);
    EXPECT_EQ(backEnd->show({folder_ / "missing.jpg", WallpaperStyle::Center, {}}),
              ErrorCode::kFileNotOpened);
    EXPECT_EQ(gsettingsString(kGnome, "picture-uri"), "file://" + shown);
    EXPECT_EQ(gsettingsString(kGnome, "picture-options"), "zoom");
}

}  // namespace
}  // namespace quillora::desktop
