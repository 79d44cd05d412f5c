/*
 * Tests checkPicture, which decides whether a wallpaper's file may be passed to a desktop, and
 * fileUri. Fixed cases are joined by every unreadable case, each tried in both the URI and the
 * text form. Each case expects success with nothing logged, or kFileNotOpened with a log line that
 * holds the quoted logText of its path.
 */
#include "desktop/back_ends/picture_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/log_text.h"
#include "tests/desktop/back_ends/unreadable_pictures.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace quillora::desktop {
namespace {

// Any captured line that contains the text counts, so other words around the quoted path do not
// matter.
bool logged(const testing::LogCapture& log, const std::string& text) {
    for (const std::string& line : log.lines()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

// What a settings back end may hand its desktop: a regular file, by a link
// only where the user chose it, and by a name in a text value only in UTF-8.
// Everything else is refused with one log line naming the file.
TEST(CheckPictureTest, PassesOnlyWhatTheDesktopCanTake) {
    testing::TempFolder folder;
    const testing::UnreadablePictures unreadable(folder.path());
    const std::string plain = folder / "plain.jpg";
    testing::writeFile(plain, "picture");
    const std::string latin1 = folder / "caf\xe9.jpg";  // not UTF-8
    testing::writeFile(latin1, "picture");
    const std::string chosenLink = folder / "chosen-link.jpg";
    // The link points at the unreadable cases' target, but because it is marked Chosen it must
    // still pass.
    std::filesystem::create_symlink(unreadable.linkTarget(), chosenLink);

    struct Case {
        std::string name;
        std::string path;
        PictureSource source;
        PictureName form;
        ErrorCode expected;
    };
    // An empty path means no picture and passes in every form.
    std::vector<Case> cases = {
        {"no picture", "", PictureSource::Chosen, PictureName::Text, ErrorCode::kSuccess},
        {"plain", plain, PictureSource::FolderListing, PictureName::Text, ErrorCode::kSuccess},
        {"chosen link", chosenLink, PictureSource::Chosen, PictureName::Text, ErrorCode::kSuccess},
        {"not UTF-8 as a URI", latin1, PictureSource::FolderListing, PictureName::Uri,
         ErrorCode::kSuccess},
        {"not UTF-8 as text", latin1, PictureSource::FolderListing, PictureName::Text,
         ErrorCode::kFileNotOpened},
    };
    // Every unreadable case is added twice, once per name form, and must fail in both.
    for (const testing::UnreadablePicture& bad : unreadable.cases()) {
        for (const PictureName form : {PictureName::Uri, PictureName::Text}) {
            cases.push_back({bad.name, bad.path, bad.source, form, ErrorCode::kFileNotOpened});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.form == PictureName::Uri ? " (URI)" : " (text)"));
        // A new capture for each case keeps an earlier case's lines from satisfying or failing
        // this one.
        testing::LogCapture log;
        EXPECT_EQ(checkPicture({c.path, WallpaperStyle::Fill, {}, c.source}, c.form), c.expected);
        if (c.expected != ErrorCode::kSuccess) {
            EXPECT_TRUE(logged(log, "\"" + logText(c.path) + "\""))
                << ::testing::PrintToString(log.lines());
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

TEST(FileUriTest, EscapesEveryByteThatIsNotPlain) {
    // The space becomes %20 and '#' becomes %23; the slashes stay as they are.
    EXPECT_EQ(fileUri("/home/a/My Art #1.jpg"), "file:///home/a/My%20Art%20%231.jpg");
    // The lone byte 0xE9 is escaped as uppercase hex even though it is not UTF-8.
    EXPECT_EQ(fileUri("/home/a/caf\xe9.jpg"), "file:///home/a/caf%E9.jpg");
    // A relative path has no file URI, and the result is the empty string.
    EXPECT_EQ(fileUri("relative.jpg"), "");
}

}  // namespace
}  // namespace quillora::desktop
