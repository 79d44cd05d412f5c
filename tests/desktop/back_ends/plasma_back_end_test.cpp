/*
 * Tests PlasmaBackEnd against a RecordingPlasmaShell on the session bus, which keeps every script
 * it receives. split() cuts a script into its first line, expected to be "var wallpaper = "
 * followed by a JSON object and ";", and the code after that line. The tests read the wallpaper's
 * values from that JSON. They also require the remaining code to be identical across wallpapers,
 * so a picture's name or colour can appear only as data on the first line. shown() wraps show()
 * and expects exactly one new script per call.
 */
#include "desktop/back_ends/plasma_back_end.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/desktop/back_ends/recording_plasma_shell.h"
#include "tests/desktop/back_ends/unreadable_pictures.h"
#include "tests/support/temp_folder.h"

namespace quillora::desktop {
namespace {

constexpr std::string_view kValuesPrefix = "var wallpaper = ";

// A script as the back end builds it: the values' line, parsed back as
// JSON, and the code after it.
struct Script {
    nlohmann::json values;  // discarded (is_discarded()) when not one JSON object
    std::string firstLine;
    std::string code;
};

// When the text has no newline, substr(0, npos) gives the whole text as the first line, and the
// code is empty.
Script split(const std::string& text) {
    Script script;
    const std::size_t newline = text.find('\n');
    script.firstLine = text.substr(0, newline);
    script.code = newline == std::string::npos ? "" : text.substr(newline + 1);
    const std::string& line = script.firstLine;
    // The JSON lies between the prefix and the final ';'. For "var wallpaper = {};" the length is
    // 19 - 16 - 1 = 2, giving "{}".
    if (line.starts_with(kValuesPrefix) && line.ends_with(';')) {
        // Parsing with exceptions off returns a discarded value for bad JSON instead of throwing;
        // nullptr means no parser callback.
        script.values = nlohmann::json::parse(
            line.substr(kValuesPrefix.size(), line.size() - kValuesPrefix.size() - 1), nullptr,
            false);
    } else {
        // A line of the wrong shape is marked discarded, so is_object() is false and the test
        // fails, printing the line.
        script.values = nlohmann::json::value_t::discarded;
    }
    return script;
}

// The URI is turned back into a path by GLib, so the escaping is checked by a round trip. The
// fallback texts are never absolute paths, so they cannot match one.
std::string pathOfUri(const nlohmann::json& uri) {
    if (!uri.is_string()) return "(not a string)";
    gchar* path = g_filename_from_uri(uri.get<std::string>().c_str(), nullptr, nullptr);
    if (path == nullptr) return "(not a file URI)";
    std::string result(path);
    g_free(path);
    return result;
}

class PlasmaBackEndTest : public ::testing::Test {
  protected:
    // The back end can only be created once the recording shell is on the bus.
    void SetUp() override {
        ASSERT_TRUE(shell_.started()) << "the test needs its session bus";
        std::string whyNot;
        backEnd_ = PlasmaBackEnd::create(whyNot);
        ASSERT_NE(backEnd_, nullptr) << whyNot;
    }

    std::string picture(const std::string& name) {
        const std::string path = folder_ / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testing::writeFile(path, "picture");
        return path;
    }

    // Shows `wallpaper` and returns the one script the shell got for it.
    Script shown(const Wallpaper& wallpaper) {
        // Counting first means scripts sent earlier in the same test are not taken for this
        // call's.
        const std::size_t before = shell_.scripts().size();
        EXPECT_EQ(backEnd_->show(wallpaper), ErrorCode::kSuccess);
        const std::vector<std::string> scripts = shell_.scripts();
        EXPECT_EQ(scripts.size(), before + 1);
        // On a wrong count, an empty Script is returned. Its null values fail the caller's
        // is_object() check instead of reading the wrong script.
        return scripts.size() == before + 1 ? split(scripts.back()) : Script{};
    }

    testing::TempFolder folder_;
    testing::RecordingPlasmaShell shell_;
    std::unique_ptr<PlasmaBackEnd> backEnd_;
};

// Span shares Fill's mode 2, and Center maps to 6.
TEST_F(PlasmaBackEndTest, SetsEveryDesktopsImagePluginWithItsFillMode) {
    struct Case {
        WallpaperStyle style;
        int fillMode;
    };
    const Case cases[] = {
        {WallpaperStyle::Stretch, 0}, {WallpaperStyle::Fit, 1},    {WallpaperStyle::Fill, 2},
        {WallpaperStyle::Tile, 3},    {WallpaperStyle::Center, 6}, {WallpaperStyle::Span, 2},
    };
    EXPECT_EQ(backEnd_->name(), "kde");
    const std::string path = picture("art.jpg");
    std::string firstCode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fillMode);
        const Script script = shown({path, c.style, {0xe0, 0x20, 0x0a}});
        ASSERT_TRUE(script.values.is_object()) << script.firstLine;
        EXPECT_EQ(script.values.value("image", ""), "file://" + path);
        EXPECT_EQ(script.values.value("fillMode", -1), c.fillMode);
        EXPECT_EQ(script.values.value("color", ""), "#e0200a");
        for (const char* line : {
                 "var allDesktops = desktops();",
                 "desktop.wallpaperPlugin = \"org.kde.image\";",
                 "desktop.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];",
                 "desktop.writeConfig(\"Image\", wallpaper.image);",
                 "desktop.writeConfig(\"FillMode\", wallpaper.fillMode);",
                 "desktop.writeConfig(\"Color\", wallpaper.color);",
             }) {
            EXPECT_NE(script.code.find(line), std::string::npos) << line;
        }
        // The values live on the first line only; the code never changes.
        if (firstCode.empty()) firstCode = script.code;
        EXPECT_EQ(script.code, firstCode);
    }
}

TEST_F(PlasmaBackEndTest, ColourAloneUsesThePlainColourPlugin) {
    // The variable being declared is itself named picture and is already in scope in its own
    // initialiser, so this-> is needed to reach the member function.
    const Script picture = shown({this->picture("art.jpg"), WallpaperStyle::Fill, {}});
    const Script colour = shown({"", WallpaperStyle::Fill, {0x3a, 0x6e, 0xa5}});
    ASSERT_TRUE(colour.values.is_object()) << colour.firstLine;
    // The fallback "(none)" tells a missing key apart from the expected empty string.
    EXPECT_EQ(colour.values.value("image", "(none)"), "");
    EXPECT_EQ(colour.values.value("color", ""), "#3a6ea5");
    EXPECT_EQ(colour.code, picture.code);
    // The choice of the colour plugin is made inside the script, on an empty image, so the code
    // stays the same as for a picture.
    EXPECT_NE(colour.code.find("if (wallpaper.image === \"\") {\n"
                               "        desktop.wallpaperPlugin = \"org.kde.color\";"),
              std::string::npos);
}

// A file name is the user's (or a downloaded page's) choice. Whatever it
// holds, it reaches the shell as the one value it is, and the code around
// it is the code of any other wallpaper.
TEST_F(PlasmaBackEndTest, HostileNamesStayALiteral) {
    // Each name tries to close the string, break the line, start new code or comment out the rest.
    const char* names[] = {
        "quote\"); desktops().forEach(function (d) { d.remove(); }); (\".jpg",
        "apostrophe'); x = ('.jpg",
        "back\\slash\\\".jpg",
        "line\nbreak;\n}\nvar wallpaper = {\"image\": \"evil\"};\n.jpg",
        "</script><script>alert(1)</script>.png",
        "separators\xe2\x80\xa8"
        "and\xe2\x80\xa9"
        ".jpg",  // U+2028, U+2029
        "comment */ // ${template} `back tick`.jpg",
    };
    const std::string plainCode = shown({picture("plain.jpg"), WallpaperStyle::Fill, {}}).code;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = picture(name);
        const Script script = shown({path, WallpaperStyle::Fit, {1, 2, 3}});
        ASSERT_TRUE(script.values.is_object()) << script.firstLine;
        // Exactly the three keys image, fillMode and color must be present, so no name has added a
        // key of its own.
        EXPECT_EQ(script.values.size(), 3u);
        EXPECT_EQ(pathOfUri(script.values["image"]), path);
        EXPECT_EQ(script.code, plainCode);
        // char is signed here in practice, so any byte of 0x80 or above, like any control byte,
        // fails the test. The line must therefore hold only escaped, printable ASCII, which keeps
        // it a single line.
        for (const char c : script.firstLine) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "raw byte " << static_cast<int>(c);
        }
    }
}

TEST_F(PlasmaBackEndTest, RefusedScriptIsAFailure) {
    // The script is still sent and recorded; only the shell's refusal turns the result into a
    // failure.
    shell_.refuseScripts(true);
    EXPECT_EQ(backEnd_->show({picture("art.jpg"), WallpaperStyle::Fill, {}}), ErrorCode::kFailure);
    EXPECT_EQ(shell_.scripts().size(), 1u);
}

// The scripts must stay empty across all cases, so no case sent anything to the shell.
TEST_F(PlasmaBackEndTest, UnreadablePictureSendsNothing) {
    const testing::UnreadablePictures unreadable(folder_.path());
    for (const testing::UnreadablePicture& bad : unreadable.cases()) {
        SCOPED_TRACE(bad.name);
        EXPECT_EQ(backEnd_->show({bad.path, WallpaperStyle::Fill, {}, bad.source}),
                  ErrorCode::kFileNotOpened);
        EXPECT_TRUE(shell_.scripts().empty());
    }
}

// A plain TEST has no fixture, so no recording shell is started for it.
TEST(PlasmaBackEndAvailability, NoShellOnTheBusMakesNoBackEnd) {
    std::string whyNot;
    EXPECT_EQ(PlasmaBackEnd::create(whyNot), nullptr);
    EXPECT_EQ(whyNot, "no Plasma shell (org.kde.plasmashell) on the session bus");
}

}  // namespace
}  // namespace quillora::desktop
