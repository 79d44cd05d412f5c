#include "desktop/back_ends/gsettings_back_end.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/desktop/back_ends/gsettings_sandbox.h"
#include "tests/desktop/back_ends/unreadable_pictures.h"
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
    const testing::UnreadablePictures unreadable(folder_.path());
    for (const GSettingsLayout& layout : {kGnomeBackground, kMateBackground}) {
        auto backEnd = make(layout);
        ASSERT_NE(backEnd, nullptr);
        const std::string shown = picture("shown.jpg");
        ASSERT_EQ(backEnd->show({shown, WallpaperStyle::Fill, {}}), ErrorCode::kSuccess);
        const std::optional<std::string> picture =
            gsettingsString(layout.schemaId, layout.pictureKey);
        for (const testing::UnreadablePicture& bad : unreadable.cases()) {
            SCOPED_TRACE(std::string(layout.schemaId) + ": " + bad.name);
            EXPECT_EQ(backEnd->show({bad.path, WallpaperStyle::Center, {9, 9, 9}, bad.source}),
                      ErrorCode::kFileNotOpened);
            EXPECT_EQ(gsettingsString(layout.schemaId, layout.pictureKey), picture);
            EXPECT_EQ(gsettingsString(layout.schemaId, "picture-options"), "zoom");
            EXPECT_EQ(gsettingsString(layout.schemaId, "primary-color"), "#000000");
        }
    }
}

// Counts the criticals of GLib and GIO (a GVariant made from text that is
// not UTF-8 raises them) while it lives.
class GLibCriticals {
  public:
    GLibCriticals() {
        for (std::size_t i = 0; i < std::size(kDomains); ++i) {
            handlers_[i] = g_log_set_handler(kDomains[i], G_LOG_LEVEL_CRITICAL, count, &count_);
        }
    }
    ~GLibCriticals() {
        for (std::size_t i = 0; i < std::size(kDomains); ++i) {
            g_log_remove_handler(kDomains[i], handlers_[i]);
        }
    }
    int count() const { return count_; }

  private:
    static constexpr const char* kDomains[] = {"GLib", "GLib-GIO"};
    static void count(const gchar*, GLogLevelFlags, const gchar*, gpointer counter) {
        ++*static_cast<int*>(counter);
    }
    int count_ = 0;
    guint handlers_[std::size(kDomains)] = {};
};

// A name that is not UTF-8 (an old Latin-1 file in a slideshow folder):
// GNOME takes it as a URI with the byte escaped; MATE keeps a plain path in
// a text value that cannot hold it, so the picture is skipped before any
// key is written.
TEST_F(GSettingsBackEndTest, ANameThatIsNotUtf8GoesAsAUriOrNotAtAll) {
    const std::string shown = picture("shown.jpg");
    const std::string latin1 = picture("caf\xe9.jpg");
    const Wallpaper listed{
        latin1, WallpaperStyle::Tile, {0xab, 0xcd, 0xef}, PictureSource::FolderListing};
    GLibCriticals criticals;

    auto gnome = make(kGnomeBackground);
    ASSERT_NE(gnome, nullptr);
    ASSERT_EQ(gnome->show(listed), ErrorCode::kSuccess);
    EXPECT_EQ(gsettingsString(kGnome, "picture-uri"), "file://" + folder_.path() + "/caf%E9.jpg");
    EXPECT_EQ(pathOfUri(gsettingsString(kGnome, "picture-uri")), latin1);

    auto mate = make(kMateBackground);
    ASSERT_NE(mate, nullptr);
    ASSERT_EQ(mate->show({shown, WallpaperStyle::Fill, {1, 2, 3}}), ErrorCode::kSuccess);
    EXPECT_EQ(mate->show(listed), ErrorCode::kFileNotOpened);
    EXPECT_EQ(gsettingsString(kMate, "picture-filename"), shown);
    EXPECT_EQ(gsettingsString(kMate, "picture-options"), "zoom");
    EXPECT_EQ(gsettingsString(kMate, "primary-color"), "#010203");
    EXPECT_EQ(criticals.count(), 0);
}

}  // namespace
}  // namespace quillora::desktop
