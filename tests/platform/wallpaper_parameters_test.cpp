/*
 * Checks the desktop wallpaper and system colour calls against a sandboxed user registry hive.
 * Setting a wallpaper checks the path first. A failed set leaves the stored path and the recorded
 * background type unchanged. A successful set stores the path, and an empty path records a solid
 * colour. Reads copy into the caller's buffer and cut the text to fit. A colour is stored as red,
 * green and blue in text.
 */
#include "platform/wallpaper_parameters.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/registry_values.h"
#include "platform/win32_error.h"
#include "tests/support/registry_sandbox.h"
#include "tests/support/temp_folder.h"

namespace quillora::platform {
namespace {

using testing::RegistrySandbox;
using testing::TempFolder;

// Reads into a buffer of kMaxWallpaperUnits. The buffer is returned as a NUL-terminated string, so
// the call must terminate it.
std::u16string wallpaper() {
    char16_t buffer[kMaxWallpaperUnits];
    EXPECT_EQ(getDeskWallpaper(buffer, kMaxWallpaperUnits), kErrorSuccess);
    return buffer;
}

// Widens each byte to one UTF-16 unit, which matches a real conversion only for ASCII text.
std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class WallpaperParametersTest : public ::testing::Test {
  protected:
    RegistrySandbox registry_;
    TempFolder temp_;
};

TEST_F(WallpaperParametersTest, SetsOnlyFilesThatExist) {
    EXPECT_EQ(wallpaper(), u"");  // nothing set yet, not even the key
    testing::writeFile(temp_ / "a.jpg", "jpeg");
    // A folder with an image-like name, so a plain existence check cannot accept it; the expected
    // error is access denied.
    std::filesystem::create_directory(temp_ / "folder.jpg");
    // Every failing case expects a.jpg to stay set. The over-long path is a slash plus
    // kMaxWallpaperUnits characters, more than a buffer of that size can hold with its terminator.
    const struct {
        std::string path;
        Win32Error error;
        std::u16string after;
        std::uint32_t backgroundType;  // what the shell records as shown
    } cases[] = {
        {temp_ / "a.jpg", kErrorSuccess, wide(temp_ / "a.jpg"), kBackgroundPicture},
        {temp_ / "missing.jpg", kErrorFileNotFound, wide(temp_ / "a.jpg"), kBackgroundPicture},
        {temp_ / "folder.jpg", kErrorAccessDenied, wide(temp_ / "a.jpg"), kBackgroundPicture},
        {"/" + std::string(kMaxWallpaperUnits, 'x'), kErrorInvalidParameter, wide(temp_ / "a.jpg"),
         kBackgroundPicture},
        {"", kErrorSuccess, u"", kBackgroundSolidColour},
    };
    // A slideshow was showing: a failed set leaves it, a set ends it.
    ASSERT_EQ(writeDwordValue(RegistryHive::CurrentUser, kBackgroundTypeKey, kBackgroundTypeName,
                              kBackgroundSlideshow),
              kErrorSuccess);
    // The flags are 0: even without the update flags, a failed set must leave the slideshow type
    // alone.
    ASSERT_EQ(setDeskWallpaper(wide(temp_ / "missing.jpg"), 0), kErrorFileNotFound);
    EXPECT_EQ(readDwordValue(RegistryHive::CurrentUser, kBackgroundTypeKey, kBackgroundTypeName),
              kBackgroundSlideshow);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(setDeskWallpaper(wide(c.path), kSpifUpdateIniFile | kSpifSendWinIniChange),
                  c.error);
        EXPECT_EQ(wallpaper(), c.after);
        EXPECT_EQ(
            readDwordValue(RegistryHive::CurrentUser, kBackgroundTypeKey, kBackgroundTypeName),
            c.backgroundType);
    }
    // The last case cleared the wallpaper, so the hive text must show an empty Wallpaper value
    // under the Desktop key.
    const std::string hive = RegistrySandbox::readText(registry_.userHive());
    EXPECT_NE(hive.find("[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Wallpaper\"=\"\""),
              std::string::npos)
        << hive;
}

TEST_F(WallpaperParametersTest, ReadingCutsToTheCallersBuffer) {
    testing::writeFile(temp_ / "abcdef.jpg", "jpeg");
    ASSERT_EQ(setDeskWallpaper(wide(temp_ / "abcdef.jpg"), 3), kErrorSuccess);
    char16_t small[5];
    // A 5-unit buffer holds four characters plus the terminating NUL, hence substr(0, 4) below.
    ASSERT_EQ(getDeskWallpaper(small, 5), kErrorSuccess);
    EXPECT_EQ(std::u16string(small), wide(temp_ / "abcdef.jpg").substr(0, 4));
    EXPECT_EQ(getDeskWallpaper(nullptr, 5), kErrorInvalidParameter);
}

TEST_F(WallpaperParametersTest, BackgroundColourIsKeptAsRedGreenBlue) {
    const struct {
        std::uint32_t colorRef;
        const char* text;
    } cases[] = {{0, "0 0 0"}, {0x00FF8001, "1 128 255"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(setSysColor(kColorBackground, c.colorRef), kErrorSuccess);
        RegistryKey key;
        ASSERT_EQ(
            regOpenKey(RegistryHive::CurrentUser, u"Control Panel\\Colors", kKeyQueryValue, key),
            kErrorSuccess);
        std::vector<std::byte> data(64);
        auto size = static_cast<std::uint32_t>(data.size());
        // size goes in as the buffer size and comes back as the number of bytes written, so the
        // resize trims the 64-byte buffer to the value.
        ASSERT_EQ(regQueryValue(key, u"Background", nullptr, data.data(), &size), kErrorSuccess);
        data.resize(size);
        EXPECT_EQ(data, testing::utf16Bytes(wide(c.text)));
    }
    // A colour index other than kColorBackground is refused.
    EXPECT_EQ(setSysColor(5, 0), kErrorInvalidParameter);
}

}  // namespace
}  // namespace quillora::platform
