/*
 * Checks the LXQt and LXDE back ends that set the wallpaper by running pcmanfm-qt and pcmanfm.
 * PATH is set to the fixture's own bin folder only, and that folder holds scripts with those
 * names. Each script writes its arguments, one per line, to the arguments file and exits with the
 * number in the status file. A case calls show() and then reads that file back with recorded().
 * The fixture's members are built in order, so folder_ exists before path_ names its bin folder.
 */
#include "desktop/back_ends/file_manager_back_end.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "desktop/back_ends/lxde_back_end.h"
#include "desktop/back_ends/lxqt_back_end.h"
#include "tests/desktop/back_ends/unreadable_pictures.h"
#include "tests/desktop/image/test_pictures.h"
#include "tests/support/temp_folder.h"

namespace quillora::desktop {
namespace {

using quillora::testing::TempFolder;

// The setters replaced on PATH by a script that records its arguments, one
// a line, and ends with the status the case puts in a file.
class FileManagerBackEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The scripts are written into this folder next, so it must exist first; mkdir fails if it
        // is already there.
        ASSERT_EQ(::mkdir((folder_ / "bin").c_str(), 0700), 0);
        for (const char* program : {"pcmanfm-qt", "pcmanfm"}) {
            const std::string script = folder_ / ("bin/" + std::string(program));
            // The script's redirect overwrites the arguments file on every run, so recorded() sees
            // only the latest call. If there is no status file, cat fails and echo supplies 0. cat
            // is named by absolute path because PATH holds only this bin folder.
            quillora::testing::writeFile(
                script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                            folder_ / "arguments" + "'\nexit $(/bin/cat '" + folder_ / "status" +
                            "' 2>/dev/null || echo 0)\n");
            // The script has to be executable, or the back end cannot find and run it through
            // PATH.
            ASSERT_EQ(::chmod(script.c_str(), 0700), 0);
        }
        // The last part of the name starts with a dash and holds a space. It must still reach the
        // setter unsplit, inside the single --set-wallpaper= argument.
        picture_ = folder_ / "-art 1.jpg";
        quillora::testing::writeFile(picture_, "read by the desktop, not by us");
    }

    // Before any script has run, the arguments file is missing: the stream fails and the result is
    // empty.
    std::vector<std::string> recorded() const {
        std::ifstream in(folder_ / "arguments");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // EXPECT is used rather than ASSERT because gtest's ASSERT macros need a void function;
    // callers assert on the returned pointer.
    std::unique_ptr<FileManagerBackEnd> make(bool lxqt) {
        std::string whyNot;
        auto backEnd = lxqt ? makeLxqtBackEnd(colours_.path(), whyNot)
                            : makeLxdeBackEnd(colours_.path(), whyNot);
        EXPECT_NE(backEnd, nullptr) << whyNot;
        return backEnd;
    }

    TempFolder folder_;
    TempFolder colours_;
    // Declared after folder_, so folder_ is built first and PATH names only its bin folder, where
    // only the two scripts are.
    quillora::testing::ScopedEnv path_{"PATH", folder_ / "bin"};
    std::string picture_;
};

// The colour never appears among the arguments. Fill and Span both become zoom for LXQt, while
// LXDE gets crop and screen.
TEST_F(FileManagerBackEndTest, HandsThePictureAndItsModeToTheSetter) {
    struct Case {
        WallpaperStyle style;
        const char* lxqt;
        const char* lxde;
    };
    const std::vector<Case> cases = {
        {WallpaperStyle::Center, "center", "center"},    {WallpaperStyle::Tile, "tile", "tile"},
        {WallpaperStyle::Stretch, "stretch", "stretch"}, {WallpaperStyle::Fit, "fit", "fit"},
        {WallpaperStyle::Fill, "zoom", "crop"},          {WallpaperStyle::Span, "zoom", "screen"},
    };
    const auto lxqt = make(true);
    const auto lxde = make(false);
    ASSERT_TRUE(lxqt && lxde);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lxqt);
        ASSERT_EQ(lxqt->show({picture_, c.style, Rgb{1, 2, 3}}), ErrorCode::kSuccess);
        // Each show() runs the script once, so the file holds exactly this call's arguments and is
        // compared in order.
        EXPECT_EQ(recorded(),
                  (std::vector<std::string>{"--profile=lxqt", "--set-wallpaper=" + picture_,
                                            std::string("--wallpaper-mode=") + c.lxqt}));
        ASSERT_EQ(lxde->show({picture_, c.style, Rgb{1, 2, 3}}), ErrorCode::kSuccess);
        EXPECT_EQ(recorded(),
                  (std::vector<std::string>{"--set-wallpaper=" + picture_,
                                            std::string("--wallpaper-mode=") + c.lxde}));
    }
}

// With an empty path the back end writes a picture of the colour into the colours folder and shows
// it stretched, even though Center was asked for. For 20 40 E0 the file is colour-2040e0.bmp.
TEST_F(FileManagerBackEndTest, TheColourAloneIsAPictureOfItStretched) {
    const auto lxqt = make(true);
    ASSERT_TRUE(lxqt);
    ASSERT_EQ(lxqt->show({"", WallpaperStyle::Center, Rgb{0x20, 0x40, 0xE0}}), ErrorCode::kSuccess);
    const std::string file = colours_ / "colour-2040e0.bmp";
    EXPECT_EQ(recorded(), (std::vector<std::string>{"--profile=lxqt", "--set-wallpaper=" + file,
                                                    "--wallpaper-mode=stretch"}));
    // Uncompressed, bottom row first, blue green red: the last pixel's
    // bytes are the colour's.
    const std::vector<std::uint8_t> bytes = quillora::testing::fileBytes(file);
    // The 54 header bytes are the BMP file and info headers. An 8 x 8 picture at 3 bytes per pixel
    // adds 192, and each 24-byte row is already a multiple of 4, so there is no padding.
    ASSERT_EQ(bytes.size(), 54u + 8 * 8 * 3);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 3, bytes.end()),
              (std::vector<std::uint8_t>{0xE0, 0x40, 0x20}));
}

// Exit status 3 from the setter makes show() fail. A PATH that lacks the program makes no back end
// at all, with the reason given.
TEST_F(FileManagerBackEndTest, ASetterThatFailsOrIsMissingIsNoSuccess) {
    const auto lxqt = make(true);
    ASSERT_TRUE(lxqt);
    quillora::testing::writeFile(folder_ / "status", "3\n");
    EXPECT_EQ(lxqt->show({picture_, WallpaperStyle::Fill, Rgb{}}), ErrorCode::kFailure);

    // The colours folder holds no pcmanfm, so the lookup at creation fails.
    quillora::testing::ScopedEnv noSetter("PATH", colours_.path());
    std::string whyNot;
    EXPECT_EQ(makeLxdeBackEnd(colours_.path(), whyNot), nullptr);
    EXPECT_EQ(whyNot, "pcmanfm is not installed");
}

// No case runs the script, so the arguments file is never created and recorded() stays empty
// throughout.
TEST_F(FileManagerBackEndTest, AnUnreadablePictureNeverReachesTheSetter) {
    const auto lxqt = make(true);
    ASSERT_TRUE(lxqt);
    const quillora::testing::UnreadablePictures unreadable(folder_.path());
    for (const quillora::testing::UnreadablePicture& bad : unreadable.cases()) {
        SCOPED_TRACE(bad.name);
        EXPECT_EQ(lxqt->show({bad.path, WallpaperStyle::Fill, Rgb{}, bad.source}),
                  ErrorCode::kFileNotOpened);
        EXPECT_TRUE(recorded().empty());
    }
}

}  // namespace
}  // namespace quillora::desktop
